#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/index/index_file.h"
#include "engine/storage/index/index_tree_walk.h"

// A full check of an index file's trees and free list, for tools and tests: it reports
// every problem it finds instead of raising the first.
namespace kura {

struct TIndexCheckSubject {
  // The key comparison of the index in a slot.
  std::function<TKeyComparison(std::uint8_t slot)> comparisonOf;
  // Record numbers must lie within 1..recordSlots.
  std::uint32_t recordSlots = 0;
  // When given, every index must hold this many entries.
  std::optional<std::uint32_t> recordCount;
};

// Walks every tree level by level: page types, entry counts, capacities, key order
// within pages and along each level, the level links, branch keys equal to their
// children's first keys, subtree counts, record numbers, depth; then the free list
// (free pages hold no entries, no page twice); then pages that belong nowhere. One text
// (cp932) per problem; empty when the file is sound. Pages are read through the cache.
std::vector<std::string> CheckIndexFile(TIndexFile& file, const TIndexCheckSubject& subject);

// The tree of one slot alone, without the free-list and page accounting.
std::vector<std::string> CheckIndexTree(TIndexFile& file, std::uint8_t slot, const TKeyComparison& compare,
                                        std::uint32_t recordSlots);

}  // namespace kura
