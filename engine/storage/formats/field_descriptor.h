#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/formats/table_cipher.h"

namespace kura {

// Field descriptors follow the data header, one per field in field-number order.
inline constexpr std::size_t kFieldDescriptorSize = 768;
inline constexpr std::size_t kMaxFieldNameLength = 60;
inline constexpr std::size_t kMaxFieldDescriptionLength = 100;
// Minimum, maximum and default texts.
inline constexpr std::size_t kMaxConstantTextLength = 100;
inline constexpr std::uint8_t kMaxBlobCompressionLevel = 9;

// Character case of string values.
inline constexpr std::uint8_t kCharCaseAsEntered = 0;
inline constexpr std::uint8_t kCharCaseLower = 1;
inline constexpr std::uint8_t kCharCaseUpper = 2;

// The system fields have built-in descriptors that are not stored in the file.
inline constexpr std::uint16_t kRecordIDFieldNumber = 0xFFFF;    // -1
inline constexpr std::uint16_t kRecordHashFieldNumber = 0xFFFE;  // -2
inline constexpr std::string_view kRecordIDFieldName = "RecordID";
inline constexpr std::string_view kRecordHashFieldName = "RecordHash";

struct TFieldDescriptor {
  // Equal to the descriptor's 1-based position.
  std::uint16_t number = 0;
  std::string name{};
  std::string description{};
  std::uint8_t type = 0;
  std::uint8_t subtype = 0;
  // Characters of strings, bytes of Bytes and VarBytes; 0 for every other type.
  std::uint16_t declaredSize = 0;
  // Decimal places of BCD; 0 for every other type.
  std::uint8_t scale = 0;
  // Derived from type, subtype and declared size (the presence byte not included).
  std::uint16_t physicalSize = 0;
  std::uint8_t physicalScale = 0;
  // Offset of the field's slot (its presence byte) in the record.
  std::uint16_t offset = 0;
  bool required = false;
  std::uint8_t charCase = kCharCaseAsEntered;
  // Texts of constants of the field's type; empty when none.
  std::string minValue{};
  std::string maxValue{};
  std::string defaultValue{};
  // BLOB compression level 0 (none) to 9.
  std::uint8_t compression = 0;
  // Only query result tables have computed (slot-less) and hidden columns.
  bool computed = false;
  bool hidden = false;
  friend bool operator==(const TFieldDescriptor&, const TFieldDescriptor&) = default;
};

TFieldDescriptor DecodeFieldDescriptor(std::span<const std::uint8_t, kFieldDescriptorSize> bytes);
// Writes all 768 bytes; the in-memory and unused ones as zero.
void EncodeFieldDescriptor(const TFieldDescriptor& field, std::span<std::uint8_t, kFieldDescriptorSize> bytes);

// The descriptor array as stored (768 x field count bytes), enciphered as one buffer by
// an encrypted table's cipher.
std::vector<TFieldDescriptor> DecodeFieldDescriptorArray(std::span<const std::uint8_t> stored,
                                                         const TTableCipher& cipher);
std::vector<std::uint8_t> EncodeFieldDescriptorArray(std::span<const TFieldDescriptor> fields,
                                                     const TTableCipher& cipher);

const TFieldDescriptor& RecordIDDescriptor();
const TFieldDescriptor& RecordHashDescriptor();

// Lookups among the stored fields and the two system fields: by number (1-based, or
// 65535 / 65534 for the system fields) and by name without regard to case.
const TFieldDescriptor* FindFieldByNumber(std::span<const TFieldDescriptor> fields, std::uint16_t number);
const TFieldDescriptor* FindFieldByName(std::span<const TFieldDescriptor> fields, std::string_view name);

}  // namespace kura
