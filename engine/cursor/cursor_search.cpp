// Bookmarks and key searches in the active index.
#include <stdexcept>

#include "engine/cursor/data_cursor.h"

namespace kura {

std::size_t TDataCursor::BookmarkSize() const {
  RequireOpen();
  return Order().BookmarkSize();
}

std::vector<std::uint8_t> TDataCursor::GetBookmark() const {
  RequireOpen();
  if (!position_.Valid()) return {};
  return Order().BookmarkOf(currentRecord_, position_.record);
}

bool TDataCursor::GotoBookmark(std::span<const std::uint8_t> bookmark) {
  if (bookmark.size() != BookmarkSize()) throw std::invalid_argument("a bookmark has the bookmark size");
  return Run([&] { return Settle(Order().Find(bookmark), false); });
}

int TDataCursor::CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const {
  RequireOpen();
  return Order().CompareBookmarks(a, b);
}

std::vector<std::uint8_t> TDataCursor::SearchKey(std::span<const TFieldValue> values) const {
  const TTableIndex* index = ActiveIndex();
  if (index == nullptr) throw std::logic_error("natural order has no keys");
  return index->SearchKey(values);
}

bool TDataCursor::FindKey(std::span<const std::uint8_t> key, bool nearest, bool keepCrack, std::size_t fieldCount) {
  RequireOpen();
  if (indexOrder_ == nullptr) return false;
  TTableIndex& index = indexOrder_->Index();
  if (key.size() != index.KeySize()) throw std::invalid_argument("a search key has the key size of the active index");
  std::vector<std::uint8_t> searchKey(key.begin(), key.end());
  // Only the given fields count: everything after them sorts lowest.
  if (fieldCount != 0) index.Layout().PadLowKey(searchKey, index.MatchLength(fieldCount));
  return Run([&] {
    const bool wasBof = bof_ && !eof_;
    const bool wasEof = eof_ && !bof_;
    TOrderSeek seek = indexOrder_->Seek(searchKey, index.MatchLength(fieldCount));
    if (bitmapMode_ && seek.position.Valid()) {
      // The entry found, or the first shown after it; none shown after it is past the end.
      const TOrderSeek shown = Order().Find(index.Tree().KeyAt(seek.position.entry));
      seek = {.position = shown.after ? shown.position : TOrderPosition{}, .exact = seek.exact && shown.exact};
    }
    if (!nearest) {
      // Only onto an equal key that passes the record check; else the cursor stays.
      if (!seek.exact || !TakeRecord(seek.position, true)) return false;
    } else if (!seek.position.Valid() || !Land(seek.position, true, false)) {
      // Past the last key: the last record stays current, at EOF.
      MoveToEdge(false);
      MarkEnd(true);
      return false;
    }
    const bool found = seek.exact && position_.record == seek.position.record;
    if (keepCrack && wasBof) Advance(-1);
    if (keepCrack && wasEof) Advance(1);
    return found;
  });
}

}  // namespace kura
