/*
 * The B+tree reads and changes of one index slot of an index file: seeks, moves by ordinal, steps
 * across leaves, range collection and counting, and read-ahead hints. Each read builds a TTreeWalk
 * from the root, and each change builds a TTreeUpdate. Most operations run inside Retrying, so an
 * ETableChanged raised on meeting another user's commit restarts the whole descent with the
 * re-read header. Step, FindInSet and KeyAt pass that exception on, and the two read-ahead helpers
 * swallow it. Ordinals come from subtree counts only when the index's descriptor keeps them;
 * otherwise they stay 0.
 */
#include "engine/storage/index/index_tree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/storage/index/index_tree_update.h"
#include "engine/storage/keys/key_compare.h"

namespace kura {
namespace {

// Runs `operation` until it completes without meeting another user's commit; each attempt
// starts from the root with the header as re-read.
template <typename Operation>
auto Retrying(Operation operation) {
  // There is no attempt limit. Each ETableChanged starts a new attempt, and any other exception
  // leaves at once.
  for (;;) {
    try {
      return operation();
    } catch (const ETableChanged&) {
      // Caches dropped and headers re-read: start again.
    }
  }
}

// A leaf reached through a link, checked.
TPageHandle FetchLeaf(TIndexFile& file, std::uint32_t number, std::uint8_t slot) {
  TPageHandle page = file.GetPage(number, slot);
  // A page reached by a leaf link or a stored position must be a non-empty leaf. Anything else is
  // raised as index-buffer corruption rather than read as entries.
  if (!page->IsLeaf() || page->Count() == 0) file.RaiseCorruptBuffer();
  return page;
}

}  // namespace

TKeyComparison KeyComparisonOf(const TKeyLayout& layout) {
  // The layout is captured by reference, so the comparison is usable only while the layout lives.
  // The length compared is the layout's key size, not the spans' sizes.
  return [&layout](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return CompareKeys(layout, a, b, layout.KeySize());
  };
}

std::uint32_t IndexEntryTotal(TIndexFile& file, std::uint8_t slot) {
  return Retrying([&] {
    // Counting compares no keys: the walk reads only the root and descends along the left edge, so
    // an empty comparison will do.
    const TKeyComparison noComparison;
    TTreeWalk walk(file, slot, noComparison);
    const TPage* root = walk.Root();
    if (root == nullptr) return std::uint32_t{0};
    // A leaf root's count is the whole total, and a branch with counts carries its subtree total.
    // Only a counts-free branch root needs the walk below.
    if (root->IsLeaf() || !root->Format().noCounts) return root->SubtreeTotal();
    std::uint32_t total = 0;
    // The last step of the leftmost path is the first leaf. The loop then follows NextPage links
    // until 0, which costs one page read per leaf.
    for (std::uint32_t leaf = walk.DescendToEdge(false).back().page->Number(); leaf != 0;) {
      const TPageHandle page = FetchLeaf(file, leaf, slot);
      total += page->Count();
      leaf = page->NextPage();
    }
    return total;
  });
}

TIndexTree::TIndexTree(TIndexFile& file, std::uint8_t slot, TKeyComparison compare)
    : file_(file), slot_(slot), compare_(std::move(compare)) {}

bool TIndexTree::KeepsCounts() const { return !file_.Descriptor(slot_).noCounts; }

std::uint32_t TIndexTree::EntryTotal() { return IndexEntryTotal(file_, slot_); }

TIndexPosition TIndexTree::PositionOf(const TTreePath& path) const {
  const TPathStep& leaf = path.back();
  return TIndexPosition{.page = leaf.page->Number(),
                        .entry = leaf.position,
                        .ordinal = KeepsCounts() ? TTreeWalk::OrdinalOf(path) : 0,
                        .recordNumber = leaf.page->EntryPointer(leaf.position)};
}

TIndexPosition TIndexTree::First() {
  return Retrying([&] {
    TTreeWalk walk(file_, slot_, compare_);
    const TTreePath path = walk.DescendToEdge(false);
    // An empty path means an empty tree: the position is invalid, with page 0 and ordinal 0.
    return path.empty() ? TIndexPosition{} : PositionOf(path);
  });
}

TIndexPosition TIndexTree::Last() {
  return Retrying([&] {
    TTreeWalk walk(file_, slot_, compare_);
    const TTreePath path = walk.DescendToEdge(true);
    return path.empty() ? TIndexPosition{} : PositionOf(path);
  });
}

TIndexSeek TIndexTree::Seek(std::span<const std::uint8_t> key) {
  return Retrying([&] {
    TTreeWalk walk(file_, slot_, compare_);
    const TTreePath path = walk.DescendByKey(key);
    const std::uint32_t firstOrdinal = KeepsCounts() ? 1 : 0;
    // In an empty tree the invalid position still carries ordinal 1, which is the entry total + 1.
    // CountRange depends on this.
    if (path.empty()) return TIndexSeek{.position = {.ordinal = firstOrdinal}};
    const TPathStep& leaf = path.back();
    // The descent can stop one past the leaf's last entry (Count() + 1) when the key is above
    // every key on the leaf.
    if (leaf.position <= leaf.page->Count()) {
      const TIndexPosition position = PositionOf(path);
      return TIndexSeek{.position = position, .found = walk.Compare(leaf.page->EntryKey(leaf.position), key) == 0};
    }
    // Every key of this leaf is smaller: the answer is the first entry of the next leaf.
    const std::uint32_t ordinal = KeepsCounts() ? TTreeWalk::OrdinalOf(path) : 0;
    // With no next leaf the key is above every key. The position is invalid, but the ordinal is
    // total + 1: seeking 1000 among 300 keys gives 301.
    if (leaf.page->NextPage() == 0) return TIndexSeek{.position = {.ordinal = ordinal}};
    const TPageHandle next = FetchLeaf(file_, leaf.page->NextPage(), slot_);
    return TIndexSeek{
        .position = {.page = next->Number(), .entry = 1, .ordinal = ordinal, .recordNumber = next->EntryPointer(1)},
        .found = walk.Compare(next->FirstKey(), key) == 0};
  });
}

TIndexPosition TIndexTree::GotoOrdinal(std::uint32_t ordinal) {
  if (!KeepsCounts()) throw std::logic_error("positioning by ordinal in an index without subtree counts");
  return Retrying([&] {
    TTreeWalk walk(file_, slot_, compare_);
    const TPage* root = walk.Root();
    // Ordinals run from 1 to the root's subtree total. Anything outside that range, or an empty
    // tree, gives an invalid position.
    if (root == nullptr || ordinal == 0 || ordinal > root->SubtreeTotal()) return TIndexPosition{};
    return PositionOf(walk.DescendToOrdinal(ordinal));
  });
}

TIndexPosition TIndexTree::Next(const TIndexPosition& position) { return Step(position, true); }

TIndexPosition TIndexTree::Prior(const TIndexPosition& position) { return Step(position, false); }

TIndexPosition TIndexTree::Step(const TIndexPosition& position, bool forward) {
  if (!position.Valid()) return {};
  TPageHandle page = FetchLeaf(file_, position.page, slot_);
  // The page may have lost entries since the position was taken.
  std::uint16_t entry = std::min(position.entry, page->Count());
  // A position without counts keeps ordinal 0. Stepping back from ordinal 1 yields 0, which
  // matches the ordinal of "before the first entry".
  const std::uint32_t ordinal = position.ordinal == 0 ? 0 : (forward ? position.ordinal + 1 : position.ordinal - 1);
  if (forward && entry < page->Count()) {
    ++entry;
  } else if (!forward && entry > 1) {
    --entry;
  } else {
    const std::uint32_t neighbour = forward ? page->NextPage() : page->PreviousPage();
    // Falling off the back end keeps total + 1 as the ordinal (301 after 300 entries), while
    // falling off the front end gives 0.
    if (neighbour == 0) return TIndexPosition{.ordinal = forward ? ordinal : 0};
    page = FetchLeaf(file_, neighbour, slot_);
    entry = forward ? 1 : page->Count();
  }
  return TIndexPosition{
      .page = page->Number(), .entry = entry, .ordinal = ordinal, .recordNumber = page->EntryPointer(entry)};
}

TIndexPosition TIndexTree::FindInSet(const TIndexPosition& position, bool forward, const TRecordsBitmap& records,
                                     std::uint32_t limit) {
  if (!position.Valid() || limit == 0) return {};
  TPageHandle page = FetchLeaf(file_, position.page, slot_);
  // The entry is kept as an int so that stepping back from entry 1 reaches 0 and crosses leaves,
  // instead of wrapping around as an unsigned value would.
  int entry = std::min<int>(position.entry, page->Count());
  std::uint32_t ordinal = position.ordinal;
  for (std::uint32_t looked = 0;;) {
    const std::uint32_t record = page->EntryPointer(static_cast<std::uint16_t>(entry));
    if (records.Test(static_cast<std::int32_t>(record))) {
      return {.page = page->Number(), .entry = static_cast<std::uint16_t>(entry), .ordinal = ordinal,
              .recordNumber = record};
    }
    // The starting entry counts as the first one looked at, so a limit of 1 tests only that entry.
    if (++looked == limit) return {};
    if (ordinal != 0) ordinal = forward ? ordinal + 1 : ordinal - 1;
    entry += forward ? 1 : -1;
    if (entry < 1 || entry > int{page->Count()}) {
      const std::uint32_t neighbour = forward ? page->NextPage() : page->PreviousPage();
      if (neighbour == 0) return {};
      page = FetchLeaf(file_, neighbour, slot_);
      entry = forward ? 1 : page->Count();
    }
  }
}

std::vector<std::uint8_t> TIndexTree::KeyAt(const TIndexPosition& position) {
  const TPageHandle page = FetchLeaf(file_, position.page, slot_);
  const std::span<const std::uint8_t> key = page->EntryKey(position.entry);
  // The key is copied out so the caller keeps its bytes after the page handle goes.
  return {key.begin(), key.end()};
}

void TIndexTree::Insert(std::span<const std::uint8_t> key, std::uint32_t recordNumber) {
  // A fresh TTreeUpdate is made on each attempt, so a restart begins from the re-read header.
  Retrying([&] { TTreeUpdate(file_, slot_, compare_).Insert(key, recordNumber); });
}

void TIndexTree::Delete(std::span<const std::uint8_t> key, std::uint32_t recordNumber) {
  Retrying([&] { TTreeUpdate(file_, slot_, compare_).Delete(key, recordNumber); });
}

void TIndexTree::Replace(std::span<const std::uint8_t> oldKey, std::span<const std::uint8_t> newKey,
                         std::uint32_t recordNumber) {
  // Delete runs first: in a unique index, inserting first would meet the record's own old key when
  // only the code part changes. If the new key is refused (a duplicate, for example), the old
  // entry is restored and the original error is rethrown.
  Delete(oldKey, recordNumber);
  try {
    Insert(newKey, recordNumber);
  } catch (...) {
    // The record keeps its entry under the old key.
    Insert(oldKey, recordNumber);
    throw;
  }
}

std::vector<std::uint32_t> TIndexTree::RecordsInRange(const TKeyRange& range) {
  return Retrying([&] {
    // The result vector is declared inside the attempt, so a restart does not keep records
    // gathered before the commit was met.
    std::vector<std::uint32_t> found;
    const TIndexSeek seek = Seek(range.low);
    if (!seek.position.Valid()) return found;
    TPageHandle page = FetchLeaf(file_, seek.position.page, slot_);
    std::uint16_t entry = seek.position.entry;
    // With an exclusive low bound, the entry equal to it is skipped. For keys 2n of record n, the
    // range (10, 40) starts at record 6 instead of 5.
    if (seek.found && !range.lowInclusive) ++entry;
    for (;; ++entry) {
      if (entry > page->Count()) {
        if (page->NextPage() == 0) break;
        page = FetchLeaf(file_, page->NextPage(), slot_);
        entry = 1;
      }
      const int order = compare_(page->EntryKey(entry), range.high);
      // The walk stops at the first key above the high bound, or at a key equal to an exclusive
      // one. When low > high, the first entry already fails this test and the range is empty.
      if (order > 0 || (order == 0 && !range.highInclusive)) break;
      found.push_back(page->EntryPointer(entry));
    }
    return found;
  });
}

void TIndexTree::CollectRange(const TKeyRange& range, TRecordsBitmap& records) {
  for (const std::uint32_t number : RecordsInRange(range)) {
    // Record numbers must lie in 1..records.Size(). A bitmap of 10 given entries up to record 300
    // raises corruption on record 11.
    if (number == 0 || number > static_cast<std::uint32_t>(records.Size())) file_.RaiseCorruptBuffer();
    records.Include(static_cast<std::int32_t>(number));
  }
}

std::uint32_t TIndexTree::CountRange(const TKeyRange& range) {
  if (!KeepsCounts()) return static_cast<std::uint32_t>(RecordsInRange(range).size());
  // The ordinal of the first entry beyond a bound (one past an entry equal to it when the
  // bound belongs to the side before it).
  const auto ordinalAfter = [&](std::span<const std::uint8_t> bound, bool passEqual) {
    const TIndexSeek seek = Seek(bound);
    return seek.position.ordinal + (seek.found && passEqual ? 1 : 0);
  };
  const std::uint32_t first = ordinalAfter(range.low, !range.lowInclusive);
  const std::uint32_t beyond = ordinalAfter(range.high, range.highInclusive);
  // Example with keys 2n: the range 11..40 inclusive seeks 11 and lands on 12 (ordinal 6). Seeking
  // 40 finds it at ordinal 20, and passing it gives 21, so the count is 21 − 6 = 15. Reversed
  // bounds give beyond ≤ first and a count of 0.
  return beyond > first ? beyond - first : 0;
}

std::uint32_t TIndexTree::CountRun(const TIndexPosition& position, bool forward, std::uint32_t limit) {
  if (!position.Valid() || limit == 0) return 0;
  // The run counts the entry at `position` itself. For example, with record 10 deleted, a forward
  // run from record 1 stops after 1..9 and gives 9.
  std::uint32_t run = 1;
  try {
    for (TIndexPosition current = position; run < limit; ++run) {
      const TIndexPosition next = Step(current, forward);
      const std::uint32_t expected = forward ? current.recordNumber + 1 : current.recordNumber - 1;
      if (!next.Valid() || next.recordNumber != expected) break;
      current = next;
    }
  } catch (const ETableChanged&) {
    // A read-ahead count is a hint: the run counted so far stands.
  }
  return run;
}

std::vector<std::uint32_t> TIndexTree::RecordsAheadOnLeaf(const TIndexPosition& position, bool forward,
                                                          std::uint32_t limit) {
  std::vector<std::uint32_t> records;
  if (!position.Valid()) return records;
  try {
    const TPageHandle page = FetchLeaf(file_, position.page, slot_);
    const int step = forward ? 1 : -1;
    // The loop starts at the neighbour of `position` and never leaves its leaf. The int index lets
    // a backward scan stop at 0 without wrapping.
    for (int entry = int{position.entry} + step; entry >= 1 && entry <= int{page->Count()} && records.size() < limit;
         entry += step) {
      records.push_back(page->EntryPointer(static_cast<std::uint16_t>(entry)));
    }
  } catch (const ETableChanged&) {
    // Only a hint: nothing is read ahead.
  }
  return records;
}

}  // namespace kura
