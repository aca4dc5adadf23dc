#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/formats/field_descriptor.h"
#include "platform/text/collation.h"
#include "platform/text/collation_table.h"

// The shape of an index's keys: one part per key field (a null byte, then the field's
// key encoding of width w), then, for a non-unique index, the record's RecordID as a
// 4-byte suffix; the rest of a key buffer is zero.
namespace kura {

// Key field numbers as index descriptors hold them.
inline constexpr std::int16_t kRecordIDKeyField = -1;
inline constexpr std::int16_t kRecordHashKeyField = -2;
inline constexpr std::size_t kKeyNullByteSize = 1;
inline constexpr std::size_t kRecordIDSuffixSize = 4;
// Null byte values of a key part: nulls sort first in ascending order.
inline constexpr std::uint8_t kKeyNull = 0;
inline constexpr std::uint8_t kKeyNotNull = 1;

struct TIndexKeyDefinition {
  // For error messages; empty for the primary index.
  std::string indexName{};
  // In key order; kRecordIDKeyField, kRecordHashKeyField or a field number of the table.
  std::vector<std::int16_t> fieldNumbers{};
  // Per key field; missing entries are ascending.
  std::vector<bool> descending{};
  bool unique = true;
  bool caseInsensitive = false;
};

// Every table's primary index until another is defined: unique, on RecordID alone.
TIndexKeyDefinition DefaultPrimaryKeyDefinition();

// How a key field's value is encoded (every one compares as unsigned bytes):
enum class TKeyEncoding : std::uint8_t {
  keText,      // cp932 text, zero-terminated and zero-filled
  keWideText,  // UTF-16 code units big-endian, zero-filled
  keSigned,    // two's complement big-endian, sign bit inverted (2, 4 or 8 bytes)
  keUnsigned,  // big-endian (2 bytes)
  keFloat,     // IEEE double big-endian: sign bit set when >= 0, else every bit inverted
  keBcd,       // the fixed-point value (x 10000) as keSigned, 8 bytes
  keBytes,     // the stored bytes
};

struct TKeyField {
  // The field as the record image holds it (RecordID and RecordHash have no presence byte).
  TFieldDescriptor field;
  TKeyEncoding encoding;
  // Offset of the part's null byte in the key and the width of the encoding after it.
  std::size_t keyOffset;
  std::size_t width;
  bool descending;
  // Compared with the locale's collation rather than byte by byte.
  bool collated;
};

class TKeyLayout {
 public:
  // `tableFields` as TRecordFields::Fields() gives them. A key field that names no field
  // of the table or a BLOB field raises 12292; a locale that is not installed, 15878.
  TKeyLayout(std::span<const TFieldDescriptor> tableFields, const TIndexKeyDefinition& definition,
             std::uint32_t localeId, TEngineErrors& errors, std::string tableName);

  std::span<const TKeyField> KeyFields() const noexcept { return keyFields_; }
  // The key size: every part, plus the RecordID suffix of a non-unique index.
  std::size_t KeySize() const noexcept { return keySize_; }
  // Where the RecordID suffix starts (the key size of a unique index).
  std::size_t FieldPartsSize() const noexcept { return fieldPartsSize_; }
  bool Unique() const noexcept { return unique_; }
  bool CaseInsensitive() const noexcept { return caseInsensitive_; }
  std::uint32_t LocaleId() const noexcept { return localeId_; }
  // Null for locale 0, which compares bytes.
  const platform::TLocaleCollator* Collator() const noexcept { return collator_; }
  const platform::TCollationTable& CollationTable() const noexcept { return collationTable_; }
  // False when some key field is descending or collated.
  bool ComparesAsBytes() const noexcept { return comparesAsBytes_; }

  // The length of the first `fieldCount` parts (null byte and encoding each).
  std::size_t PartialKeyLength(std::size_t fieldCount) const;

  // Fill every byte of `key` from `position` to the end of the last part, part by part,
  // so that the key becomes the lowest (highest) key beginning with the bytes before
  // `position`; the RecordID suffix from there on gets 0 (255).
  void PadLowKey(std::span<std::uint8_t> key, std::size_t position) const;
  void PadHighKey(std::span<std::uint8_t> key, std::size_t position) const;

  // The smallest and the largest possible key of the index.
  std::vector<std::uint8_t> LowestKey() const;
  std::vector<std::uint8_t> HighestKey() const;

  // How much of a record image BuildKey reads.
  std::size_t RecordBytesNeeded() const noexcept { return recordBytesNeeded_; }

  // Key buffers passed in must hold at least KeySize() bytes (std::invalid_argument).
  void CheckKeySize(std::size_t size) const;

  // Raises a failure met while building a key (a packed decimal that is no number).
  [[noreturn]] void RaiseKeyError(std::uint16_t code, const TKeyField& keyField) const;

 private:
  enum class TPadSide { kLow, kHigh };
  void Pad(std::span<std::uint8_t> key, std::size_t position, TPadSide side) const;
  std::uint8_t FillByte(const TKeyField& keyField, TPadSide side) const;

  std::vector<TKeyField> keyFields_;
  std::size_t fieldPartsSize_ = 0;
  std::size_t keySize_ = 0;
  bool unique_;
  bool caseInsensitive_;
  std::uint32_t localeId_;
  const platform::TLocaleCollator* collator_ = nullptr;
  platform::TCollationTable collationTable_{};
  bool comparesAsBytes_ = true;
  std::size_t recordBytesNeeded_ = 0;
  TEngineErrors& errors_;
  std::string tableName_;
  std::string indexName_;
};

}  // namespace kura
