#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "components/kura_base_data_set.h"
#include "engine/cursor/data_cursor.h"

namespace kura {

// A dataset of exactly one record: the record an engine cursor is changing, shown to
// trigger and error handlers. Field reads take the current image (the old one in the
// old-value state); writes, in edit and insert state only, go straight into the current
// image, which the change then writes. Posting and cancelling only end the edit state.
// The images belong to the cursor's change.
class TKuraRecordDataSet : public TKuraBaseDataSet {
 public:
  // Shows `current` (and `old`) of a record of `cursor`, opening the dataset or reading it
  // again.
  void Bind(TDataCursor& cursor, std::int32_t recordNumber, std::span<std::uint8_t> current,
            std::span<const std::uint8_t> old);

 protected:
  std::size_t RecordBufferSize() const override { return 1; }
  void InternalOpen() override;
  void InternalClose() override;
  platform::TGetResult GetRecord(std::span<std::uint8_t> buffer, platform::TGetMode mode, bool doCheck) override;
  void InternalFirst() override { position_ = TPosition::pBefore; }
  void InternalLast() override { position_ = TPosition::pAfter; }
  void InternalSetToRecord(std::span<const std::uint8_t>) override { position_ = TPosition::pOn; }
  void InternalInitRecord(std::span<std::uint8_t>) override {}
  void InternalPost() override {}
  void InternalDelete() override {}
  void InternalRefresh() override {}
  platform::TBookmark GetBookmarkData(std::span<const std::uint8_t>) const override { return {}; }
  platform::TBookmarkFlag GetBookmarkFlag(std::span<const std::uint8_t> buffer) const override {
    return static_cast<platform::TBookmarkFlag>(buffer[0]);
  }
  void SetBookmarkFlag(std::span<std::uint8_t> buffer, platform::TBookmarkFlag flag) override {
    buffer[0] = static_cast<std::uint8_t>(flag);
  }
  void InternalGotoBookmark(const platform::TBookmark&) override { position_ = TPosition::pOn; }
  platform::TVariant GetFieldData(const platform::TField& field) override;
  void SetFieldData(platform::TField& field, const platform::TVariant& value) override;
  std::int32_t GetRecordCount() override { return 1; }
  std::int32_t GetRecNo() override { return recordNumber_; }
  std::span<std::uint8_t> GetActiveRecBuf() override { return current_; }

 private:
  enum class TPosition : std::uint8_t { pBefore, pOn, pAfter };

  TDataCursor* cursor_ = nullptr;
  std::int32_t recordNumber_ = -1;
  std::span<std::uint8_t> current_;
  std::span<const std::uint8_t> old_;
  TPosition position_ = TPosition::pBefore;
};

// The record of a cursor as trigger and error handlers see it: its one-record dataset.
class TKuraRecord {
 public:
  TKuraRecordDataSet& DataSet() noexcept { return dataSet_; }
  platform::TField& FieldByName(std::string_view name) const { return dataSet_.FieldByName(name); }

  // Shows a record; in edit state with `edit`.
  void Bind(TDataCursor& cursor, std::int32_t recordNumber, std::span<std::uint8_t> current,
            std::span<const std::uint8_t> old, bool edit);
  // Ends an edit: posted when a field was changed, cancelled otherwise.
  void Release();
  bool Editing() const noexcept { return dataSet_.State() == platform::TDataSetState::dsEdit; }

 private:
  mutable TKuraRecordDataSet dataSet_;
};

}  // namespace kura
