/*
 * Converts field descriptors between their in-memory form and a fixed-size on-disk block, one at a
 * time or as an enciphered array, and looks fields up by number or by name. Encoding zeroes the
 * block, then writes each member at a constant offset; texts become length-prefixed strings cut on
 * a character boundary. Decoding reads the same offsets back. The array forms apply the table
 * cipher to the whole concatenated buffer, after encoding or before decoding. Lookups try the two
 * built-in record fields first; their descriptors are built once and shared.
 */
#include "engine/storage/formats/field_descriptor.h"

#include <algorithm>

#include "engine/common/byte_codec.h"
#include "engine/common/cp932_cut.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {

// These are byte offsets within one descriptor block. Each text takes a length byte plus its
// maximum length, which the static_asserts below tie to the next offset.
constexpr std::size_t kNumberOffset = 0;
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kDescriptionOffset = 63;
constexpr std::size_t kTypeOffset = 164;
constexpr std::size_t kSubtypeOffset = 165;
constexpr std::size_t kDeclaredSizeOffset = 166;
constexpr std::size_t kScaleOffset = 168;
constexpr std::size_t kPhysicalSizeOffset = 169;
constexpr std::size_t kPhysicalScaleOffset = 171;
constexpr std::size_t kFieldOffsetOffset = 172;
constexpr std::size_t kRequiredOffset = 174;
constexpr std::size_t kCharCaseOffset = 175;
constexpr std::size_t kMinValueOffset = 176;
constexpr std::size_t kMaxValueOffset = 277;
constexpr std::size_t kDefaultValueOffset = 378;
constexpr std::size_t kCompressionOffset = 479;
constexpr std::size_t kComputedOffset = 480;
// Bytes 481 to 484 hold the computed column's expression and bytes 489 and 490 the
// field's position while in memory; on disk they are zero like every unused byte.
constexpr std::size_t kHiddenOffset = 485;
// The name's length byte at 2, plus its text, must end exactly at the description's offset 63,
// which fixes the name limit at 60. The description and constant texts likewise get 100 bytes
// each. Changing a limit without moving the offsets stops compilation.
static_assert(kNameOffset + 1 + kMaxFieldNameLength == kDescriptionOffset);
static_assert(kDescriptionOffset + 1 + kMaxFieldDescriptionLength == kTypeOffset);
static_assert(kMinValueOffset + 1 + kMaxConstantTextLength == kMaxValueOffset);
static_assert(kDefaultValueOffset + 1 + kMaxConstantTextLength == kCompressionOffset);

// A short string cut on a character boundary.
void WriteText(std::uint8_t* target, std::string_view text, std::size_t capacity) {
  // Cutting before writing keeps a multibyte character from being split when the text exceeds its
  // capacity.
  WriteShortString(target, CutCp932(text, capacity), capacity);
}

}  // namespace

// Reads every member from the offsets that EncodeFieldDescriptor writes. Bytes 481 to 484 and 489
// to 490 are not read, so those members keep their defaults.
TFieldDescriptor DecodeFieldDescriptor(std::span<const std::uint8_t, kFieldDescriptorSize> bytes) {
  const std::uint8_t* data = bytes.data();
  TFieldDescriptor field;
  // Numbers, sizes and the record offset are little-endian 16-bit values.
  field.number = ReadLE<std::uint16_t>(data + kNumberOffset);
  field.name = ReadShortString(data + kNameOffset, kMaxFieldNameLength);
  field.description = ReadShortString(data + kDescriptionOffset, kMaxFieldDescriptionLength);
  field.type = data[kTypeOffset];
  field.subtype = data[kSubtypeOffset];
  field.declaredSize = ReadLE<std::uint16_t>(data + kDeclaredSizeOffset);
  field.scale = data[kScaleOffset];
  field.physicalSize = ReadLE<std::uint16_t>(data + kPhysicalSizeOffset);
  field.physicalScale = data[kPhysicalScaleOffset];
  field.offset = ReadLE<std::uint16_t>(data + kFieldOffsetOffset);
  // Any nonzero byte counts as true for the flags.
  field.required = data[kRequiredOffset] != 0;
  field.charCase = data[kCharCaseOffset];
  field.minValue = ReadShortString(data + kMinValueOffset, kMaxConstantTextLength);
  field.maxValue = ReadShortString(data + kMaxValueOffset, kMaxConstantTextLength);
  field.defaultValue = ReadShortString(data + kDefaultValueOffset, kMaxConstantTextLength);
  field.compression = data[kCompressionOffset];
  field.computed = data[kComputedOffset] != 0;
  field.hidden = data[kHiddenOffset] != 0;
  return field;
}

void EncodeFieldDescriptor(const TFieldDescriptor& field, std::span<std::uint8_t, kFieldDescriptorSize> bytes) {
  std::uint8_t* data = bytes.data();
  // Zeroing first leaves every unused byte zero, since the writes below touch only their own
  // fields; texts shorter than their capacity leave zeros after them.
  std::fill(bytes.begin(), bytes.end(), 0);
  WriteLE<std::uint16_t>(data + kNumberOffset, field.number);
  WriteText(data + kNameOffset, field.name, kMaxFieldNameLength);
  WriteText(data + kDescriptionOffset, field.description, kMaxFieldDescriptionLength);
  data[kTypeOffset] = field.type;
  data[kSubtypeOffset] = field.subtype;
  WriteLE<std::uint16_t>(data + kDeclaredSizeOffset, field.declaredSize);
  data[kScaleOffset] = field.scale;
  WriteLE<std::uint16_t>(data + kPhysicalSizeOffset, field.physicalSize);
  data[kPhysicalScaleOffset] = field.physicalScale;
  WriteLE<std::uint16_t>(data + kFieldOffsetOffset, field.offset);
  data[kRequiredOffset] = field.required ? 1 : 0;
  data[kCharCaseOffset] = field.charCase;
  WriteText(data + kMinValueOffset, field.minValue, kMaxConstantTextLength);
  WriteText(data + kMaxValueOffset, field.maxValue, kMaxConstantTextLength);
  WriteText(data + kDefaultValueOffset, field.defaultValue, kMaxConstantTextLength);
  data[kCompressionOffset] = field.compression;
  // Flags are written as exactly 0 or 1.
  data[kComputedOffset] = field.computed ? 1 : 0;
  data[kHiddenOffset] = field.hidden ? 1 : 0;
}

std::vector<TFieldDescriptor> DecodeFieldDescriptorArray(std::span<const std::uint8_t> stored,
                                                         const TTableCipher& cipher) {
  // Deciphering works on a copy, so the caller's stored bytes are left as read.
  std::vector<std::uint8_t> plain(stored.begin(), stored.end());
  cipher.DecipherBuffer(plain);
  std::vector<TFieldDescriptor> fields;
  fields.reserve(plain.size() / kFieldDescriptorSize);
  // A trailing piece shorter than one descriptor is ignored, and an empty buffer yields no fields.
  // Three descriptors' worth of bytes plus a few extra decode as three fields.
  for (std::size_t start = 0; start + kFieldDescriptorSize <= plain.size(); start += kFieldDescriptorSize) {
    fields.push_back(DecodeFieldDescriptor(std::span<const std::uint8_t, kFieldDescriptorSize>(&plain[start],
                                                                                               kFieldDescriptorSize)));
  }
  return fields;
}

std::vector<std::uint8_t> EncodeFieldDescriptorArray(std::span<const TFieldDescriptor> fields,
                                                     const TTableCipher& cipher) {
  // All descriptors go into one contiguous buffer that is enciphered as a whole, matching
  // DecodeFieldDescriptorArray, which deciphers the whole buffer before splitting it.
  std::vector<std::uint8_t> stored(fields.size() * kFieldDescriptorSize);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EncodeFieldDescriptor(fields[i], std::span<std::uint8_t, kFieldDescriptorSize>(&stored[i * kFieldDescriptorSize],
                                                                                   kFieldDescriptorSize));
  }
  cipher.EncipherBuffer(stored);
  return stored;
}

// Built on first use and then shared. It describes the RecordID slot using the record layout's
// size and offset and has no description or constants.
const TFieldDescriptor& RecordIDDescriptor() {
  static const TFieldDescriptor descriptor{.number = kRecordIDFieldNumber,
                                           .name = std::string(kRecordIDFieldName),
                                           .type = kTypeInteger,
                                           .physicalSize = static_cast<std::uint16_t>(kRecordIDSize),
                                           .offset = static_cast<std::uint16_t>(kRecordIDOffset)};
  return descriptor;
}

// Built on first use and then shared, like the RecordID descriptor. Its declared and physical
// sizes are the same hash size.
const TFieldDescriptor& RecordHashDescriptor() {
  static const TFieldDescriptor descriptor{.number = kRecordHashFieldNumber,
                                           .name = std::string(kRecordHashFieldName),
                                           .type = kTypeBytes,
                                           .subtype = kSubtypeRecordHash,
                                           .declaredSize = static_cast<std::uint16_t>(kRecordHashSize),
                                           .physicalSize = static_cast<std::uint16_t>(kRecordHashSize),
                                           .offset = static_cast<std::uint16_t>(kRecordHashOffset)};
  return descriptor;
}

// The built-in numbers take precedence over any user descriptor that carries the same number. A
// found pointer points into `fields`, so it is valid only while that storage is; the built-ins
// point to static storage. The result is null when nothing matches.
const TFieldDescriptor* FindFieldByNumber(std::span<const TFieldDescriptor> fields, std::uint16_t number) {
  if (number == kRecordIDFieldNumber) return &RecordIDDescriptor();
  if (number == kRecordHashFieldNumber) return &RecordHashDescriptor();
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const TFieldDescriptor& field) { return field.number == number; });
  return found == fields.end() ? nullptr : &*found;
}

// Names compare ignoring letter case. The built-in names take precedence over a user field of the
// same name, and among user fields the first match is returned.
const TFieldDescriptor* FindFieldByName(std::span<const TFieldDescriptor> fields, std::string_view name) {
  if (SameNameIgnoringCase(name, kRecordIDFieldName)) return &RecordIDDescriptor();
  if (SameNameIgnoringCase(name, kRecordHashFieldName)) return &RecordHashDescriptor();
  const auto found = std::find_if(fields.begin(), fields.end(),
                                  [&](const TFieldDescriptor& field) { return SameNameIgnoringCase(field.name, name); });
  return found == fields.end() ? nullptr : &*found;
}

}  // namespace kura
