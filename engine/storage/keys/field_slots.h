#pragma once

#include <cstdint>
#include <span>

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/record_layout.h"

// Where a field's value lives in a record image. Stored and computed fields have a
// presence byte in front of their value bytes; RecordID and RecordHash have none and are
// never null.
namespace kura {

constexpr bool IsSystemField(const TFieldDescriptor& field) { return field.number >= kRecordHashFieldNumber; }

inline bool ValuePresent(std::span<const std::uint8_t> record, const TFieldDescriptor& field) {
  return IsSystemField(field) || FieldValuePresent(record, field);
}

inline std::span<const std::uint8_t> ValueBytes(std::span<const std::uint8_t> record, const TFieldDescriptor& field) {
  return IsSystemField(field) ? record.subspan(field.offset, field.physicalSize) : FieldValueBytes(record, field);
}

}  // namespace kura
