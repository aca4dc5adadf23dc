#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dataset/data_set.h"

namespace kura::platform::dataset_test {

struct TRow {
  std::int64_t id = 0;
  std::string name;
  friend bool operator==(const TRow&, const TRow&) = default;
};

// A dataset over a list of rows in memory with the fields ID (integer, the bookmark) and
// Name (string of 16), for testing the framework: its cursor is a position in the list,
// its changes go straight into the list, and it records every operation it is asked for.
class TListDataSet : public TDataSet {
 public:
  explicit TListDataSet(std::vector<TRow> rows = {});
  ~TListDataSet() override;

  const std::vector<TRow>& Rows() const noexcept { return rows_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
  // Another user's change: the list changes under the cursor.
  void ReplaceRows(std::vector<TRow> rows) { rows_ = std::move(rows); }
  // Records read through GetRecord so far.
  int RecordsRead() const noexcept { return recordsRead_; }

 protected:
  std::size_t RecordBufferSize() const override;
  void InternalOpen() override;
  void InternalClose() override {}
  TGetResult GetRecord(std::span<std::uint8_t> buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override { position_ = -1; }
  void InternalLast() override { position_ = static_cast<std::int32_t>(rows_.size()); }
  void InternalSetToRecord(std::span<const std::uint8_t> buffer) override;
  void InternalInitRecord(std::span<std::uint8_t> buffer) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override {}
  TBookmark GetBookmarkData(std::span<const std::uint8_t> buffer) const override;
  TBookmarkFlag GetBookmarkFlag(std::span<const std::uint8_t> buffer) const override;
  void SetBookmarkFlag(std::span<std::uint8_t> buffer, TBookmarkFlag flag) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  TVariant GetFieldData(const TField& field) override;
  void SetFieldData(TField& field, const TVariant& value) override;
  std::int32_t GetRecordCount() override { return static_cast<std::int32_t>(rows_.size()); }
  std::int32_t GetRecNo() override;
  bool GetCanModify() const override { return !readOnly_; }

 private:
  TRow RowOf(std::span<const std::uint8_t> buffer) const;
  std::int32_t PositionOfId(std::int64_t id) const;

  std::vector<TRow> rows_;
  std::int32_t position_ = -1;
  bool readOnly_ = false;
  int recordsRead_ = 0;
};

}  // namespace kura::platform::dataset_test
