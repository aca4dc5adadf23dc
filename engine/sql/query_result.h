#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/field_descriptor.h"

// What a SELECT hands to its caller: a cursor and the result columns read through it.
namespace kura {

// One result column: its definition (named and numbered as a result column) and the field
// of the cursor's records that holds its value.
struct TResultColumn {
  TFieldDescriptor field{};
  std::uint16_t cursorField = 0;
};

class TQueryResult {
 public:
  TQueryResult() = default;
  // A canned result: the caller owns the cursor of the temporary table; closing it deletes
  // the table.
  TQueryResult(std::unique_ptr<TDataCursor> cursor, std::vector<TResultColumn> columns)
      : owned_(std::move(cursor)), cursor_(owned_.get()), columns_(std::move(columns)) {}
  // A live result: the source table's own cursor, owned by the statement (valid while the
  // statement lives and until its next execution).
  TQueryResult(TDataCursor& cursor, std::vector<TResultColumn> columns)
      : cursor_(&cursor), columns_(std::move(columns)) {}

  // Null when the statement returns no rows.
  TDataCursor* Cursor() const noexcept { return cursor_; }
  bool Live() const noexcept { return cursor_ != nullptr && owned_ == nullptr; }
  std::span<const TResultColumn> Columns() const noexcept { return columns_; }
  // Hands a canned result's cursor over (null for a live result, whose cursor stays the
  // statement's); the result then holds no cursor.
  std::unique_ptr<TDataCursor> ReleaseCursor() noexcept {
    if (owned_ != nullptr) cursor_ = nullptr;
    return std::move(owned_);
  }

 private:
  std::unique_ptr<TDataCursor> owned_;
  TDataCursor* cursor_ = nullptr;
  std::vector<TResultColumn> columns_;
};

}  // namespace kura
