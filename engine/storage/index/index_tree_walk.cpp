/*
 * Descends an index tree from its root, records the page and entry taken at each level, and holds
 * every fetched or allocated page in held_ until the walk object ends. Descend checks each page
 * and lets a chooser pick the entry; the key, edge and ordinal descents differ only in that
 * chooser. OrdinalOf maps a path back to a 1-based place.
 */
#include "engine/storage/index/index_tree_walk.h"

namespace kura {

TPage& TTreeWalk::Fetch(std::uint32_t number) {
  held_.push_back(file_.GetPage(number, slot_));
  return *held_.back();
}

TPage& TTreeWalk::Allocate() {
  held_.push_back(file_.AllocatePage(slot_));
  return *held_.back();
}

TPage* TTreeWalk::Root() {
  const std::uint32_t number = file_.RootPage(slot_);
  // Root page number 0 marks an empty tree.
  if (number == 0) return nullptr;
  TPage& root = Fetch(number);
  if (!root.IsRoot() || root.Count() == 0) RaiseCorrupt();
  return &root;
}

template <typename ChooseEntry>
TTreePath TTreeWalk::Descend(ChooseEntry choose, std::size_t levels) {
  TTreePath path;
  TPage* page = Root();
  while (page != nullptr) {
    // The depth limit also stops a looping chain of pages from descending forever.
    if (path.size() >= TIndexFile::kMaxTreeDepth || page->Count() == 0) RaiseCorrupt();
    // Only the root has a root type; full-text pages hang off no tree of keys.
    if ((!path.empty() && page->IsRoot()) || page->Type() == TPageType::ptTextIndex) RaiseCorrupt();
    const std::uint16_t position = choose(*page);
    path.push_back(TPathStep{.page = page, .position = position});
    // With levels 0 the size after a push never matches, so the descent runs to a leaf.
    if (page->IsLeaf() || path.size() == levels) break;
    page = &Fetch(page->EntryPointer(position));
  }
  return path;
}

TTreePath TTreeWalk::DescendByKey(std::span<const std::uint8_t> key, std::size_t levels) {
  return Descend(
      [&](const TPage& page) { return page.IsLeaf() ? LeafPosition(page, key, *this) : BranchPosition(page, key, *this); },
      levels);
}

TTreePath TTreeWalk::DescendToEdge(bool last) {
  return Descend([last](const TPage& page) { return last ? page.Count() : std::uint16_t{1}; }, 0);
}

TTreePath TTreeWalk::DescendToOrdinal(std::uint32_t ordinal) {
  std::uint32_t remaining = ordinal;
  return Descend(
      [&](const TPage& page) -> std::uint16_t {
        if (page.IsLeaf()) {
          if (remaining == 0 || remaining > page.Count()) RaiseCorrupt();
          return static_cast<std::uint16_t>(remaining);
        }
        // Skips whole subtrees by their entry counts; e.g. counts 4, 3, 5 with ordinal 9 take
        // entry 3 and carry 2 to the next level.
        for (std::uint16_t i = 1; i <= page.Count(); ++i) {
          const std::uint32_t count = page.EntryCount(i);
          if (remaining <= count) return i;
          remaining -= count;
        }
        RaiseCorrupt();
      },
      0);
}

std::uint32_t TTreeWalk::OrdinalOf(const TTreePath& path) {
  std::uint32_t ordinal = 1;
  // Adds to 1 the CountBefore of the position taken at each level, from root to leaf.
  for (const TPathStep& step : path) ordinal += step.page->CountBefore(step.position);
  return ordinal;
}

std::uint16_t BranchPosition(const TPage& page, std::span<const std::uint8_t> key, const TTreeWalk& walk) {
  // The last entry whose key is <= `key`: one before the first entry above it.
  std::uint16_t low = 1;
  std::uint16_t high = page.Count();
  // Stays 1 when every key is greater than `key`.
  std::uint16_t found = 1;
  while (low <= high) {
    const auto middle = static_cast<std::uint16_t>(low + (high - low) / 2);
    // E.g. keys 10, 20, 30 and key 25: 20 <= 25 sets found to 2, then 30 > 25 ends the search with
    // 2.
    if (walk.Compare(page.EntryKey(middle), key) <= 0) {
      found = middle;
      low = static_cast<std::uint16_t>(middle + 1);
    } else {
      high = static_cast<std::uint16_t>(middle - 1);
    }
  }
  return found;
}

std::uint16_t LeafPosition(const TPage& page, std::span<const std::uint8_t> key, const TTreeWalk& walk) {
  std::uint16_t low = 1;
  // high starts one past the last entry, so a key above all entries yields Count()+1; e.g. keys
  // 10, 20, 30 and key 20 return 2.
  std::uint16_t high = static_cast<std::uint16_t>(page.Count() + 1);
  while (low < high) {
    const auto middle = static_cast<std::uint16_t>(low + (high - low) / 2);
    if (walk.Compare(page.EntryKey(middle), key) < 0) {
      low = static_cast<std::uint16_t>(middle + 1);
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace kura
