#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/common/records_bitmap.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/index/index_tree_walk.h"
#include "engine/storage/keys/key_layout.h"

namespace kura {

// The key codec's comparison over the layout's full key size; `layout` must outlive it.
TKeyComparison KeyComparisonOf(const TKeyLayout& layout);

// A leaf entry of an index, or none (page 0: before the first or after the last entry).
struct TIndexPosition {
  std::uint32_t page = 0;
  std::uint16_t entry = 0;
  // The entry's place among all entries in key order, 1-based (its record number in
  // index order); 0 when the index keeps no subtree counts. After the last entry: the
  // entry total + 1.
  std::uint32_t ordinal = 0;
  std::uint32_t recordNumber = 0;

  bool Valid() const noexcept { return page != 0; }
  friend bool operator==(const TIndexPosition&, const TIndexPosition&) = default;
};

// The keys between two bounds, each of which may be left out of the range.
struct TKeyRange {
  std::vector<std::uint8_t> low;
  std::vector<std::uint8_t> high;
  bool lowInclusive = true;
  bool highInclusive = true;
};

struct TIndexSeek {
  // The first entry whose key is >= the key sought.
  TIndexPosition position;
  // Its key equals the key sought.
  bool found = false;
};

// The B+tree of one index of an index file, with the key comparison of that index (the
// cursor's, from the key codec). Every operation that meets another user's commit while
// reading a page starts again from the root with the fresh header, except Next and Prior,
// which leave ETableChanged to the caller (whose position went stale with the tree).
// Changes run under the table's write lock.
class TIndexTree {
 public:
  TIndexTree(TIndexFile& file, std::uint8_t slot, TKeyComparison compare);

  TIndexFile& File() const noexcept { return file_; }
  std::uint8_t Slot() const noexcept { return slot_; }

  // Leaf entries of the tree.
  std::uint32_t EntryTotal();
  TIndexPosition First();
  TIndexPosition Last();
  TIndexSeek Seek(std::span<const std::uint8_t> key);
  // The entry with ordinal `ordinal` (1..EntryTotal()); none outside. Needs counts.
  TIndexPosition GotoOrdinal(std::uint32_t ordinal);
  // The entry after / before `position` in key order, crossing leaves; none at the ends.
  TIndexPosition Next(const TIndexPosition& position);
  TIndexPosition Prior(const TIndexPosition& position);
  // From `position` (the entry there included) in the direction, the first entry whose
  // record number is in `records`, looking at no more than `limit` entries: none when no
  // such entry comes within them. Leaves ETableChanged to the caller, as Next does.
  TIndexPosition FindInSet(const TIndexPosition& position, bool forward, const TRecordsBitmap& records,
                           std::uint32_t limit);
  // The key of the entry at `position`.
  std::vector<std::uint8_t> KeyAt(const TIndexPosition& position);

  // Adds (key, record number); an equal key raises 9729.
  void Insert(std::span<const std::uint8_t> key, std::uint32_t recordNumber);
  // Removes (key, record number); when the index has no such entry, 8965.
  void Delete(std::span<const std::uint8_t> key, std::uint32_t recordNumber);
  // A record's key changed: the old entry must exist (8965).
  void Replace(std::span<const std::uint8_t> oldKey, std::span<const std::uint8_t> newKey,
               std::uint32_t recordNumber);

  // Adds to `records` the record number of every entry whose key lies in the range. The
  // bitmap must cover every record slot: a record number beyond it is corruption (8965).
  void CollectRange(const TKeyRange& range, TRecordsBitmap& records);
  // The number of entries whose key lies in the range: two descents with subtree counts,
  // else a walk over the range.
  std::uint32_t CountRange(const TKeyRange& range);
  // From `position`, how many entries in a row (the one there included, at most `limit`)
  // carry consecutive record numbers going forward (ascending numbers) or backward
  // (descending numbers): the read-ahead a cursor may ask of the data file.
  std::uint32_t CountRun(const TIndexPosition& position, bool forward, std::uint32_t limit);
  // The record numbers of the entries after `position` (before it backwards) on its leaf,
  // nearest first, at most `limit`: what a scan reads next. Empty when the leaf cannot be
  // read without meeting another user's commit.
  std::vector<std::uint32_t> RecordsAheadOnLeaf(const TIndexPosition& position, bool forward, std::uint32_t limit);

 private:
  // The position of a path's leaf entry (which must be on the page).
  TIndexPosition PositionOf(const TTreePath& path) const;
  TIndexPosition Step(const TIndexPosition& position, bool forward);
  bool KeepsCounts() const;
  std::vector<std::uint32_t> RecordsInRange(const TKeyRange& range);

  TIndexFile& file_;
  std::uint8_t slot_;
  TKeyComparison compare_;
};

// The entries in the tree of `slot`: the root's subtree total, or a walk along the leaf
// level when the index keeps no counts.
std::uint32_t IndexEntryTotal(TIndexFile& file, std::uint8_t slot);

}  // namespace kura
