/*
 * Works out the byte layout of an index key from the table's field descriptors and an index
 * definition, and fills key buffers with bound values. The constructor walks the key fields in
 * order and picks each one's encoding and width through ChooseEncoding. It lays the parts end to
 * end, each led by a null byte, and then adds the RecordID suffix of a non-unique index. Pad,
 * shared by PadLowKey and PadHighKey, asks FillByte for each part's fill, which depends on the
 * part's direction and, for keText, the locale's collation table. LowestKey and HighestKey pad a
 * whole key and then set every null byte.
 */
#include "engine/storage/keys/key_layout.h"

#include <algorithm>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/keys/field_slots.h"
#include "platform/text/locales.h"

namespace kura {
namespace {

// Packed decimals get a fixed 8-byte key whatever their physical size, while text and bytes keep
// the field's physical size.
constexpr std::size_t kBcdKeyWidth = 8;
constexpr std::uint8_t kLowestByte = 0x00;
constexpr std::uint8_t kHighestByte = 0xFF;
// Indexes into the locale's collation table for its lowest and highest characters; FillByte reads
// them for keText parts.
constexpr std::size_t kLowestCollationEntry = 0;
constexpr std::size_t kHighestCollationEntry = 255;

struct TEncodingChoice {
  TKeyEncoding encoding;
  std::size_t width;
};

// Integer-like types get a fixed width (SmallInt 2, Integer 4, LargeInt 8), and Boolean and Word
// are 2-byte unsigned. A type not listed falls to keBytes with the field's physical size.
TEncodingChoice ChooseEncoding(const TFieldDescriptor& field) {
  switch (field.type) {
    case kTypeString:
      return {field.subtype == kSubtypeWideString ? TKeyEncoding::keWideText : TKeyEncoding::keText,
              field.physicalSize};
    case kTypeDate:
    case kTypeInteger:  // also AutoInc and RecordID
    case kTypeTime:
      return {TKeyEncoding::keSigned, 4};
    case kTypeSmallInt:
      return {TKeyEncoding::keSigned, 2};
    case kTypeLargeInt:
      return {TKeyEncoding::keSigned, 8};
    case kTypeBoolean:
    case kTypeWord:
      return {TKeyEncoding::keUnsigned, 2};
    case kTypeFloat:  // also Currency
    case kTypeTimestamp:
      return {TKeyEncoding::keFloat, 8};
    case kTypeBcd:
      return {TKeyEncoding::keBcd, kBcdKeyWidth};
    default:  // Bytes, VarBytes, RecordHash
      return {TKeyEncoding::keBytes, field.physicalSize};
  }
}

}  // namespace

TIndexKeyDefinition DefaultPrimaryKeyDefinition() {
  return TIndexKeyDefinition{.fieldNumbers = {kRecordIDKeyField}, .descending = {false}, .unique = true};
}

TKeyLayout::TKeyLayout(std::span<const TFieldDescriptor> tableFields, const TIndexKeyDefinition& definition,
                       std::uint32_t localeId, TEngineErrors& errors, std::string tableName)
    : unique_(definition.unique),
      caseInsensitive_(definition.caseInsensitive),
      localeId_(localeId),
      errors_(errors),
      tableName_(std::move(tableName)),
      indexName_(definition.indexName) {
  if (!platform::LocaleInstalled(localeId)) errors_.RaiseEngineError(kErrLocaleNotInstalled, {.table = tableName_});
  collationTable_ = platform::LocaleCollationTable(localeId);
  // Only a locale other than the ANSI standard one gets a collator, so under the standard locale
  // no part is collated and text compares by bytes.
  if (localeId != platform::kAnsiStandardLocale) collator_ = &platform::LocaleCollator(localeId);

  std::size_t keyOffset = 0;
  // RecordBytesNeeded starts out covering the RecordID, which a non-unique key appends as its
  // suffix, and grows to the end of the furthest key field.
  recordBytesNeeded_ = kRecordIDOffset + kRecordIDSize;
  for (std::size_t i = 0; i < definition.fieldNumbers.size(); ++i) {
    const std::int16_t number = definition.fieldNumbers[i];
    // A negative system field number is passed as its uint16 bit pattern, so kRecordIDKeyField
    // (-1) is looked up as 65535.
    const TFieldDescriptor* field = FindFieldByNumber(tableFields, static_cast<std::uint16_t>(number));
    if (field == nullptr || IsBlobType(field->type)) {
      errors_.RaiseEngineError(kErrInvalidIndexField,
                               {.table = tableName_, .field = field == nullptr ? std::to_string(number) : field->name,
                                .index = indexName_});
    }
    const TEncodingChoice choice = ChooseEncoding(*field);
    const bool text = choice.encoding == TKeyEncoding::keText || choice.encoding == TKeyEncoding::keWideText;
    // A descending list shorter than the field list leaves the remaining parts ascending.
    const bool descending = i < definition.descending.size() && definition.descending[i];
    const bool collated = text && collator_ != nullptr;
    keyFields_.push_back(TKeyField{.field = *field,
                                   .encoding = choice.encoding,
                                   .keyOffset = keyOffset,
                                   .width = choice.width,
                                   .descending = descending,
                                   .collated = collated});
    // Each part takes its null byte plus its width: in the tests an Integer takes 1 + 4 = 5 bytes
    // and a BCD field 1 + 8 = 9.
    keyOffset += kKeyNullByteSize + choice.width;
    // System fields have no presence byte, so they end at offset + physicalSize. Other fields end
    // one byte later: an offset of 10 and a size of 4 give 15.
    const std::size_t presenceBytes = IsSystemField(*field) ? 0 : kPresenceByteSize;
    recordBytesNeeded_ = std::max<std::size_t>(recordBytesNeeded_, field->offset + presenceBytes + field->physicalSize);
    // One descending or collated part is enough to rule out a plain byte comparison of whole keys.
    if (descending || collated) comparesAsBytes_ = false;
  }
  fieldPartsSize_ = keyOffset;
  // For the test table's Count, Name and Amount parts (5 + 8 + 9 = 22), a non-unique index adds
  // the 4-byte suffix for 26.
  keySize_ = fieldPartsSize_ + (unique_ ? 0 : kRecordIDSuffixSize);
}

// Clamps fieldCount to the number of parts and returns the end of the last part counted. With
// parts of 5, 8 and 9 bytes, a count of 2 gives 13, and any count beyond the parts gives
// FieldPartsSize.
std::size_t TKeyLayout::PartialKeyLength(std::size_t fieldCount) const {
  const std::size_t count = std::min(fieldCount, keyFields_.size());
  if (count == 0) return 0;
  const TKeyField& last = keyFields_[count - 1];
  return last.keyOffset + kKeyNullByteSize + last.width;
}

std::uint8_t TKeyLayout::FillByte(const TKeyField& keyField, TPadSide side) const {
  // The lowest fill of a descending part is the highest value, and the other way round.
  const bool lowest = (side == TPadSide::kLow) != keyField.descending;
  // Text parts take the collation's lowest and highest characters. Wide texts fill with
  // U+0000 and U+FFFF, the lowest and highest code units for bytes and collation alike.
  if (keyField.encoding == TKeyEncoding::keText) {
    return collationTable_[lowest ? kLowestCollationEntry : kHighestCollationEntry];
  }
  return lowest ? kLowestByte : kHighestByte;
}

void TKeyLayout::CheckKeySize(std::size_t size) const {
  // Longer buffers pass, and Pad never writes past KeySize.
  if (size < keySize_) {
    throw std::invalid_argument("a key buffer of " + std::to_string(size) + " bytes is shorter than the key size " +
                                std::to_string(keySize_));
  }
}

void TKeyLayout::Pad(std::span<std::uint8_t> key, std::size_t position, TPadSide side) const {
  CheckKeySize(key.size());
  for (const TKeyField& keyField : keyFields_) {
    const std::size_t end = keyField.keyOffset + kKeyNullByteSize + keyField.width;
    // Parts that end at or before position stay as they are. The part that position falls inside
    // is filled from position on. A later part is filled from its null byte, so that byte also
    // gets the fill byte until LowestKey or HighestKey set it.
    if (end <= position) continue;
    const std::size_t begin = std::max(position, keyField.keyOffset);
    std::fill(key.begin() + static_cast<std::ptrdiff_t>(begin), key.begin() + static_cast<std::ptrdiff_t>(end),
              FillByte(keyField, side));
  }
  // The RecordID suffix is filled with 0 or 255 by side alone, ignoring the parts' direction.
  const std::size_t suffixBegin = std::max(position, fieldPartsSize_);
  if (suffixBegin < keySize_) {
    std::fill(key.begin() + static_cast<std::ptrdiff_t>(suffixBegin), key.begin() + static_cast<std::ptrdiff_t>(keySize_),
              side == TPadSide::kLow ? kLowestByte : kHighestByte);
  }
}

void TKeyLayout::PadLowKey(std::span<std::uint8_t> key, std::size_t position) const {
  Pad(key, position, TPadSide::kLow);
}

void TKeyLayout::PadHighKey(std::span<std::uint8_t> key, std::size_t position) const {
  Pad(key, position, TPadSide::kHigh);
}

std::vector<std::uint8_t> TKeyLayout::LowestKey() const {
  std::vector<std::uint8_t> key(keySize_);
  PadLowKey(key, 0);
  // Padding from 0 fills every byte, and then each null byte is set. In an ascending part nulls
  // sort first, so the lowest key takes kKeyNull. In a descending part the larger byte sorts
  // first, so it takes kKeyNotNull.
  for (const TKeyField& keyField : keyFields_) key[keyField.keyOffset] = keyField.descending ? kKeyNotNull : kKeyNull;
  return key;
}

std::vector<std::uint8_t> TKeyLayout::HighestKey() const {
  std::vector<std::uint8_t> key(keySize_);
  PadHighKey(key, 0);
  // The mirror of LowestKey: a descending part's highest key is null, while an ascending one's is
  // not null with the highest fill.
  for (const TKeyField& keyField : keyFields_) key[keyField.keyOffset] = keyField.descending ? kKeyNull : kKeyNotNull;
  return key;
}

void TKeyLayout::RaiseKeyError(std::uint16_t code, const TKeyField& keyField) const {
  // Names the key field, the index and the table along with the error code.
  errors_.RaiseEngineError(code, {.table = tableName_, .field = keyField.field.name, .index = indexName_});
}

}  // namespace kura
