/*
 * Builds the byte key of one record for an index: each key field becomes a part made of a null
 * byte and an encoded value, placed at that field's offset in the key. Fields are encoded so that
 * an unsigned byte comparison follows the order of the values. BuildKey checks both buffer sizes,
 * zero-fills the key, writes every part through PutPart and, for a non-unique index, appends the
 * record's RecordID. PutPart picks the encoder from the field's encoding tag and reads the stored
 * value bytes as they sit in the record image.
 */
#include "engine/storage/keys/key_builder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/keys/bcd_value.h"
#include "engine/storage/keys/field_slots.h"
#include "engine/storage/keys/string_values.h"
#include "platform/text/case_mapping.h"

namespace kura {
namespace {

// Two's complement with the sign bit inverted orders as unsigned.
template <typename Signed>
void PutOrderedSigned(std::uint8_t* out, Signed value) {
  using Unsigned = std::make_unsigned_t<Signed>;
  // For int32 the bit is 0x80000000, so -1 (0xFFFFFFFF) becomes 0x7FFFFFFF and 0 becomes
  // 0x80000000, and negatives sort below non-negatives.
  constexpr Unsigned kSignBit = Unsigned{1} << (sizeof(Unsigned) * 8 - 1);
  WriteBE<Unsigned>(out, static_cast<Unsigned>(static_cast<Unsigned>(value) ^ kSignBit));
}

// Stored integers are little-endian; the key gets the same value big-endian. Any width other than
// 2 or 4 is read as 8 bytes.
void PutSignedFromStored(std::uint8_t* out, std::span<const std::uint8_t> stored, std::size_t width) {
  switch (width) {
    case 2:
      PutOrderedSigned(out, ReadLE<std::int16_t>(stored.data()));
      break;
    case 4:
      PutOrderedSigned(out, ReadLE<std::int32_t>(stored.data()));
      break;
    default:
      PutOrderedSigned(out, ReadLE<std::int64_t>(stored.data()));
      break;
  }
}

// Values >= 0 (-0 included, so it equals +0) get the sign bit set; negative values have
// every bit inverted, so that larger magnitudes sort lower.
void PutOrderedDouble(std::uint8_t* out, double value) {
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000, and -1.0 (0xBFF0000000000000) becomes
  // 0x400FFFFFFFFFFFFF, which sorts below it.
  WriteBE<std::uint64_t>(out, value >= 0 ? bits | kSignBit : ~bits);
}

void PutText(const TKeyLayout& layout, const TKeyField& keyField, std::span<const std::uint8_t> stored,
             std::uint8_t* out) {
  // The text ends at the first zero byte, or at the end of the span if it has none. BuildKey has
  // already zero-filled the key, so the rest of the part stays zero.
  const auto end = std::find(stored.begin(), stored.end(), 0);
  const std::string_view text(reinterpret_cast<const char*>(stored.data()),
                              static_cast<std::size_t>(end - stored.begin()));
  if (!layout.CaseInsensitive()) {
    std::copy(text.begin(), text.end(), out);
    return;
  }
  // The result may hold at most StringTextBytes of the field, so case mapping cannot grow past the
  // field's text size.
  const std::string upper = platform::LocaleUpperCase(layout.LocaleId(), text, StringTextBytes(keyField.field));
  std::copy(upper.begin(), upper.end(), out);
}

void PutWideText(const TKeyLayout& layout, const TKeyField& keyField, std::span<const std::uint8_t> stored,
                 std::uint8_t* out) {
  std::u16string text;
  for (std::size_t i = 0; i < WideStringUnits(keyField.field); ++i) {
    const auto unit = ReadLE<char16_t>(&stored[2 * i]);
    if (unit == 0) break;
    text.push_back(unit);
  }
  if (layout.CaseInsensitive()) text = WideUpperCase(layout.LocaleId(), text, WideStringUnits(keyField.field));
  for (std::size_t i = 0; i < text.size(); ++i) WriteBE<char16_t>(out + 2 * i, text[i]);
}

void PutPart(const TKeyLayout& layout, const TKeyField& keyField, std::span<const std::uint8_t> record,
             std::uint8_t* part) {
  // A null field still gets its value bytes encoded, so a null Integer gives 0 followed by 0x80 0
  // 0 0. The null byte 0 sorts it before every present value.
  part[0] = ValuePresent(record, keyField.field) ? kKeyNotNull : kKeyNull;
  std::uint8_t* out = part + kKeyNullByteSize;
  const std::span<const std::uint8_t> stored = ValueBytes(record, keyField.field);
  switch (keyField.encoding) {
    case TKeyEncoding::keText:
      PutText(layout, keyField, stored, out);
      break;
    case TKeyEncoding::keWideText:
      PutWideText(layout, keyField, stored, out);
      break;
    case TKeyEncoding::keSigned:
      PutSignedFromStored(out, stored, keyField.width);
      break;
    case TKeyEncoding::keUnsigned:
      // This encoding always uses two bytes. A stored 0x1234 (bytes 34 12) is written as 12 34.
      WriteBE<std::uint16_t>(out, ReadLE<std::uint16_t>(stored.data()));
      break;
    case TKeyEncoding::keFloat:
      PutOrderedDouble(out, ReadLE<double>(stored.data()));
      break;
    case TKeyEncoding::keBcd: {
      // The packed decimal is turned into its scaled integer and then ordered like a signed int64.
      // For example, 15000 becomes 80 00 00 00 00 00 3A 98. A value that cannot be unpacked is
      // reported as corrupt record buffers.
      const std::optional<TBcdValue> value = UnpackBcd(TConstPackedBcd(stored.data(), kBcdSize));
      if (!value) layout.RaiseKeyError(kErrRecordBuffersCorrupt, keyField);
      PutOrderedSigned(out, value->scaled);
      break;
    }
    case TKeyEncoding::keBytes:
      // Raw bytes are copied exactly as stored, so they compare byte by byte.
      std::copy(stored.begin(), stored.end(), out);
      break;
  }
}

}  // namespace

void BuildKey(const TKeyLayout& layout, std::span<const std::uint8_t> record, std::span<std::uint8_t> key) {
  layout.CheckKeySize(key.size());
  // This check runs before anything is written, so a record that is too short leaves `key`
  // unchanged.
  if (record.size() < layout.RecordBytesNeeded()) {
    throw std::invalid_argument("a record image of " + std::to_string(record.size()) +
                                " bytes is too short for the key fields");
  }
  // Zero-filling supplies the padding after short text and clears any bytes past the key size.
  std::fill(key.begin(), key.end(), 0);
  for (const TKeyField& keyField : layout.KeyFields()) PutPart(layout, keyField, record, &key[keyField.keyOffset]);
  // Equal field values are told apart by the RecordID suffix, which sits just after the field
  // parts. RecordID 7 gives 80 00 00 07.
  if (!layout.Unique()) PutOrderedSigned(&key[layout.FieldPartsSize()], RecordIDOf(record));
}

std::vector<std::uint8_t> BuildKey(const TKeyLayout& layout, std::span<const std::uint8_t> record) {
  // The vector is sized exactly to KeySize, so it always passes the key-size check.
  std::vector<std::uint8_t> key(layout.KeySize());
  BuildKey(layout, record, key);
  return key;
}

}  // namespace kura
