#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/field_value.h"

namespace kura {

// Reads and writes field values in the record images of one table. A record image in
// memory is the stored record (record-size bytes) followed by one slot per computed
// field (a presence byte and the value bytes), in field order.
class TRecordFields {
 public:
  // Evaluates a computed field's expression over the record image (its stored fields and
  // the computed fields before it); a null result is std::monostate. The SQL engine
  // supplies it for its result tables.
  using TComputedFieldEvaluator =
      std::function<TFieldValue(const TFieldDescriptor& field, std::span<const std::uint8_t> record)>;

  // `fields` as LayoutRecord laid them out for `recordSize`; the locale gives the
  // character case of string values. A locale that is not installed raises 15878; computed
  // fields that would end beyond 65535 bytes raise 9477.
  TRecordFields(std::span<const TFieldDescriptor> fields, std::uint32_t recordSize, std::uint32_t localeId,
                TEngineErrors& errors, std::string tableName);

  // The table's fields, computed ones with their in-memory slots.
  std::span<const TFieldDescriptor> Fields() const noexcept { return fields_; }
  std::uint32_t RecordSize() const noexcept { return recordSize_; }
  // The size of a record image in memory; every record passed in must be this long.
  std::uint32_t InMemoryRecordSize() const noexcept { return inMemoryRecordSize_; }
  std::uint32_t LocaleId() const noexcept { return localeId_; }
  const std::string& TableName() const noexcept { return tableName_; }

  // The field with this number (1 to the field count, or RecordID 65535 / RecordHash
  // 65534); any other raises 9985.
  const TFieldDescriptor& Field(std::uint16_t fieldNumber) const;

  // The value of a field; std::monostate when it is null (a BLOB field always gives its
  // TBlobRef, whose `present` is the presence byte).
  TFieldValue GetField(std::uint16_t fieldNumber, std::span<const std::uint8_t> record) const;

  // Stores a value, normalised for the field's type, or null (std::monostate). Computed
  // fields are set only when `internal`; RecordID and RecordHash are never set. Setting a
  // stored field recomputes the computed fields. A number outside a field's range raises
  // 9730 (below) or 9731 (above); a value of a kind the field cannot hold is a caller error
  // (std::invalid_argument).
  void SetField(std::uint16_t fieldNumber, std::span<std::uint8_t> record, const TFieldValue& value,
                bool internal = false) const;

  // The one place where computed fields get their values: after every record read and
  // every field assignment. Tables with computed fields need an evaluator
  // (std::logic_error without one).
  void SetComputedFieldEvaluator(TComputedFieldEvaluator evaluator) { evaluator_ = std::move(evaluator); }
  void RecomputeFields(std::span<std::uint8_t> record) const;

 private:
  void CheckRecordSize(std::size_t size) const;
  [[noreturn]] void RaiseForField(std::uint16_t code, const TFieldDescriptor& field) const;
  void StoreValue(const TFieldDescriptor& field, std::span<std::uint8_t> record, const TFieldValue& value) const;
  // Writes the value bytes into `bytes` (zeroed, or for a BLOB field the current bytes)
  // and gives the presence byte.
  std::uint8_t EncodeValue(const TFieldDescriptor& field, const TFieldValue& value,
                           std::span<std::uint8_t> bytes) const;

  std::vector<TFieldDescriptor> fields_;
  std::uint32_t recordSize_;
  std::uint32_t inMemoryRecordSize_;
  std::uint32_t localeId_;
  bool hasComputedFields_ = false;
  TEngineErrors& errors_;
  std::string tableName_;
  TComputedFieldEvaluator evaluator_;
};

}  // namespace kura
