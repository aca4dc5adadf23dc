#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/storage/index/index_file.h"
#include "engine/storage/index/index_page.h"

// The walking part of the B+tree operations: fetching pages of one index, descending
// from the root and keeping the path. Used by TIndexTree; not an interface of its own.
namespace kura {

// Compares two keys of an index over its full key size: -1, 0 or 1.
using TKeyComparison = std::function<int(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)>;

// One level of a descent: the page and the entry taken there (in a leaf, the entry found,
// which may be one past the last).
struct TPathStep {
  TPage* page = nullptr;
  std::uint16_t position = 0;
};

// Root first, leaf last.
using TTreePath = std::vector<TPathStep>;

// One operation on the tree of an index. Every page it touches stays pinned until the
// operation ends, so that nothing it changes is written halfway and no page it holds is
// evicted. A page read that meets another user's commit throws ETableChanged.
class TTreeWalk {
 public:
  TTreeWalk(TIndexFile& file, std::uint8_t slot, const TKeyComparison& compare)
      : file_(file), slot_(slot), compare_(compare) {}

  TIndexFile& File() const noexcept { return file_; }
  std::uint8_t Slot() const noexcept { return slot_; }
  int Compare(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const { return compare_(a, b); }

  // The page, bound to the index and held until the operation ends.
  TPage& Fetch(std::uint32_t number);
  // A new empty page of the index, held.
  TPage& Allocate();
  // The root, checked: a root page type and at least one entry; nullptr for an empty tree.
  TPage* Root();

  // Descents from the root. In each branch the entry taken is the one whose subtree holds
  // the goal; the leaf position is the goal's entry.
  // By key: the last entry whose key is <= the key (entry 1 when the key is smaller than
  // every entry); in the leaf, the first entry >= the key. Stops after `levels` pages
  // when given (a path to a page of that level).
  TTreePath DescendByKey(std::span<const std::uint8_t> key, std::size_t levels = 0);
  // Along entry 1 or along the last entry.
  TTreePath DescendToEdge(bool last);
  // To the n-th entry in key order (1-based); n must lie within the tree's total.
  TTreePath DescendToOrdinal(std::uint32_t ordinal);

  // The 1-based place of the path's leaf position among all entries in key order.
  static std::uint32_t OrdinalOf(const TTreePath& path);

  // Raises 8965 naming the table.
  [[noreturn]] void RaiseCorrupt() const { file_.RaiseCorruptBuffer(); }

 private:
  // Descends one level: checks the page and returns the child to take from it.
  template <typename ChooseEntry>
  TTreePath Descend(ChooseEntry choose, std::size_t levels);

  TIndexFile& file_;
  std::uint8_t slot_;
  const TKeyComparison& compare_;
  std::vector<TPageHandle> held_;
};

// Branch search: the last entry whose key is <= `key`, or 1.
std::uint16_t BranchPosition(const TPage& page, std::span<const std::uint8_t> key, const TTreeWalk& walk);
// Leaf search: the first entry whose key is >= `key` (Count() + 1 when none).
std::uint16_t LeafPosition(const TPage& page, std::span<const std::uint8_t> key, const TTreeWalk& walk);

}  // namespace kura
