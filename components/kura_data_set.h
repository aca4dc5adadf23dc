#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kura_base_data_set.h"
#include "components/kura_key_buffer.h"
#include "engine/cursor/data_cursor.h"

namespace kura {

// How Locate compares texts.
struct TLocateOptions {
  bool caseInsensitive = false;
  // The last field's text matches by its beginning.
  bool partialKey = false;
};

// How a filter expression compares texts.
struct TKuraFilterOptions {
  bool caseInsensitive = false;
  // "'Ab*'" compares whole instead of as a beginning.
  bool noPartialCompare = false;
};

// Frees a cursor the dataset owns; leaves one that what produced it owns (a live query
// result belongs to its statement) for that owner to free.
struct TCursorRelease {
  bool owned = true;
  TCursorRelease() noexcept = default;
  // A cursor handed over with plain ownership is owned.
  TCursorRelease(std::default_delete<TDataCursor>) noexcept {}  // NOLINT: converting on purpose
  static TCursorRelease Borrowed() noexcept {
    TCursorRelease release;
    release.owned = false;
    return release;
  }
  void operator()(TDataCursor* cursor) const noexcept {
    if (owned) delete cursor;
  }
};
using TDataSetCursor = std::unique_ptr<TDataCursor, TCursorRelease>;

class TKuraDataSet;
// Decides whether the record the dataset shows in filter state passes; `accept` starts true.
using TFilterRecordEvent = std::function<void(TKuraDataSet& dataSet, bool& accept)>;

// A dataset over one engine cursor. Record buffers hold the record image as the cursor
// reads and writes it, the record info (record number, bookmark flag) and the cursor's
// bookmark; the framework's operations go to the cursor (navigation, insert, update,
// delete, bookmarks, counts). Cursor errors propagate as engine errors, except that
// reading a record answers the framework with the codes for beginning and end of table.
class TKuraDataSet : public TKuraBaseDataSet {
 public:
  TKuraDataSet() = default;
  // Opens BLOBs in the record buffer of the current state and reports field changes.
  friend class TKuraBlobStream;

  // The open cursor; a program error (std::logic_error) without one.
  TDataCursor& Cursor() const;

  // Display labels from the table's field descriptions (when they have one).
  bool AutoDisplayLabels() const noexcept { return autoDisplayLabels_; }
  void SetAutoDisplayLabels(bool enabled) noexcept { autoDisplayLabels_ = enabled; }

  // An expression over the table's fields; the records that fail it are hidden while
  // Filtered is set. Changing the filter of an active filtered dataset goes to the first
  // record.
  const std::string& Filter() const noexcept { return filter_; }
  void SetFilter(std::string_view expression);
  const TKuraFilterOptions& FilterOptions() const noexcept { return filterOptions_; }
  void SetFilterOptions(const TKuraFilterOptions& options);
  bool Filtered() const noexcept { return filtered_; }
  void SetFiltered(bool filtered);
  // A filter in code beside the expression, asked once per record of the table when the
  // filters are made; its exceptions propagate to the operation that made them.
  const TFilterRecordEvent& OnFilterRecord() const noexcept { return onFilterRecord_; }
  void SetOnFilterRecord(TFilterRecordEvent handler);

  // The first / last / next / prior record that passes the filters, whether Filtered is
  // set or not; the dataset moves there and true is returned, else it stays.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }

  // The first record, in the dataset's order, whose fields (names separated by ";") hold
  // the values; the dataset moves there and true is returned, else it stays. No fields
  // raises "No fields specified for locate", more than 128 "Too many fields for locate",
  // a BLOB field "Blob field '%s' not allowed in locate or lookup".
  bool Locate(std::string_view fieldNames, const std::vector<platform::TVariant>& values,
              const TLocateOptions& options = {});

  // The values of the result fields (names separated by ";") in the first record whose
  // key fields hold the key values, as Locate finds it without options; empty when none
  // does. The dataset stays on its record.
  std::vector<platform::TVariant> Lookup(std::string_view keyFields, const std::vector<platform::TVariant>& keyValues,
                                         std::string_view resultFields);

  // The visible records after range and filter, whatever FilterRecordCounts says.
  std::int32_t VisibleRecordCount();

  // The key fields of the active index; 0 in natural order or while inactive.
  std::int32_t IndexFieldCount() const;
  // The field object of the key field at `position` of the active index. A position
  // outside 0 .. IndexFieldCount() - 1 raises "Field index out of range", a key field that
  // has no field object "Cannot access index field '%s'" (RecordID, RecordHash or its name).
  platform::TField& IndexFields(std::int32_t position) const;

 protected:
  // Creates and opens the cursor (the table and the query know how); null when none.
  virtual TDataSetCursor CreateCursor() = 0;
  // Closes and frees the cursor.
  virtual void DestroyCursor();
  // After the cursor opened and the fields were made.
  virtual void AfterCursorOpen() {}
  bool ReadOnlyCursor() const noexcept { return cursor_ != nullptr && cursor_->ReadOnly(); }
  // The bookmark size changed with the active index: the buffers are made again.
  void BookmarkSizeChanged();

  // Set-key state on one key buffer (emptied first when `clear`): key fields written go
  // there; Post keeps them, Cancel puts the buffer back as it was.
  void EditKeyBuffer(TKeyIndex which, bool clear);
  TKeyBuffer& KeyBuffer(TKeyIndex which) noexcept { return keyBuffers_[static_cast<std::size_t>(which)]; }
  // A key buffer that gives `values` for the first key fields of the active index, with
  // the errors of IndexFields for key fields beyond the index or without a field object.
  void SetKeyValues(TKeyIndex which, const std::vector<platform::TVariant>& values);
  // The values of the leading key fields a buffer gives, in key order.
  std::vector<TFieldValue> KeyValues(const TKeyBuffer& buffer) const;
  void ClearKeyBuffer(TKeyIndex which) { KeyBuffer(which).Clear(recordSize_); }
  // Every key buffer empty: the key fields they were written for changed with the index.
  void ClearKeyBuffers();

  // The framework's operations.
  std::size_t RecordBufferSize() const override;
  void InternalOpen() override;
  void InternalClose() override;
  platform::TGetResult GetRecord(std::span<std::uint8_t> buffer, platform::TGetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(std::span<const std::uint8_t> buffer) override;
  void InternalInitRecord(std::span<std::uint8_t> buffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalEndKeyEdit(bool keep) override;
  void InternalDelete() override;
  void InternalRefresh() override;
  platform::TBookmark GetBookmarkData(std::span<const std::uint8_t> buffer) const override;
  platform::TBookmarkFlag GetBookmarkFlag(std::span<const std::uint8_t> buffer) const override;
  void SetBookmarkFlag(std::span<std::uint8_t> buffer, platform::TBookmarkFlag flag) override;
  void InternalGotoBookmark(const platform::TBookmark& bookmark) override;
  platform::TVariant GetFieldData(const platform::TField& field) override;
  void SetFieldData(platform::TField& field, const platform::TVariant& value) override;
  std::int32_t GetRecordCount() override;
  std::int32_t GetRecNo() override;
  void SetRecNoTo(std::int32_t number) override;
  std::span<std::uint8_t> GetActiveRecBuf() override;

 private:
  std::span<std::uint8_t> ImageOf(std::span<std::uint8_t> buffer) const { return buffer.first(recordSize_); }
  // The record info and the bookmark follow the record image.
  std::size_t InfoOffset() const noexcept { return recordSize_; }
  std::size_t BookmarkOffset() const noexcept { return recordSize_ + kRecordInfoSize; }
  void ApplyDisplayLabels();
  // The key field numbers of the active index (-1 RecordID, -2 RecordHash); none in
  // natural order.
  std::span<const std::int16_t> KeyFieldNumbers() const;
  // The position of a field among them; -1 when it is no key field.
  std::int32_t KeyPosition(const platform::TField& field) const;
  // Stores a value of a set-key state into the key buffer being set.
  void SetKeyFieldData(platform::TField& field, const platform::TVariant& value);
  // The engine error of a cursor result code, naming the table and database.
  [[noreturn]] void RaiseCursorError(std::uint16_t code) const;
  // The cursor's filters made again from the text and options (none without text) and
  // from OnFilterRecord (none without a handler), and active.
  void ReplaceFilters();
  void RemoveFilters() noexcept;
  // OnFilterRecord's answer for a record of the table.
  bool AcceptsRecord(std::span<const std::uint8_t> record);
  // From the first / last record or the active one, one step through the filtered records.
  bool FindRecord(bool restart, bool forward);
  // The cursor back on the active record after it searched elsewhere.
  void ReturnToActiveRecord() {
    if (!ActiveBuffer().empty()) InternalSetToRecord(ActiveBuffer());
  }

  // Locate's fields and values as the cursor takes them.
  struct TLocateRequest {
    std::vector<std::uint16_t> numbers;
    std::vector<TFieldValue> values;
  };
  // Raises the errors of Locate for the field names.
  TLocateRequest LocateRequest(std::string_view fieldNames, const std::vector<platform::TVariant>& values) const;

  static constexpr std::size_t kRecordInfoSize = 5;

  TDataSetCursor cursor_;
  std::size_t recordSize_ = 0;
  std::size_t bookmarkSize_ = 0;
  // The record as the edit found it.
  std::vector<std::uint8_t> oldValues_;
  std::array<TKeyBuffer, kKeyBufferCount> keyBuffers_;
  // The key buffer set-key state writes.
  TKeyIndex keyIndex_ = TKeyIndex::kiLookup;
  bool autoDisplayLabels_ = false;
  std::string filter_;
  TKuraFilterOptions filterOptions_;
  bool filtered_ = false;
  TFilterRecordEvent onFilterRecord_;
  TFilter* expressionFilter_ = nullptr;
  TFilter* callbackFilter_ = nullptr;
  // The record a filter tests or a lookup found.
  std::vector<std::uint8_t> scratchRecord_;
};

}  // namespace kura
