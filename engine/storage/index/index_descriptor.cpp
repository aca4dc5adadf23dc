/*
 * Converts index descriptors between their 768-byte stored form and TIndexDescriptor, and derives
 * what a descriptor's fields imply. MakeIndexDescriptor fills the per-field arrays from a field
 * list and computes keySize with DerivedKeySize, which sums KeyPartSize over KeyFieldNumbers. The
 * default primary, the full-text defaults and KeyDefinitionOf build on the same clamped field
 * view. Decoding keeps stored bytes as found, including overlong names and out-of-range counts, so
 * the definition checks can report them. Encoding zero-fills first, so bytes with no member are
 * written as zero.
 */
#include "engine/storage/index/index_descriptor.h"

#include <algorithm>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kKeySizeOffset = 61;
constexpr std::size_t kDescendingOffset = 126;
constexpr std::size_t kCaseInsensitiveOffset = 127;
constexpr std::size_t kUniqueOffset = 128;
constexpr std::size_t kCompressionOffset = 129;
constexpr std::size_t kFieldCountOffset = 130;
constexpr std::size_t kFieldDescendingOffset = 131;
constexpr std::size_t kFieldNumbersOffset = 259;
constexpr std::size_t kNoCountsOffset = 515;
constexpr std::size_t kMaxShortStringLength = 255;
// Ties the field-number array to the next member: 259 + 2 × 128 = 515. Changing the field count or
// an offset without the other fails the build.
static_assert(kFieldNumbersOffset + 2 * kMaxIndexFieldCount == kNoCountsOffset);

// BCD key parts hold the value as a 64-bit fixed-point number.
constexpr std::size_t kBcdKeyWidth = 8;

bool Flag(std::span<const std::uint8_t, kIndexDescriptorSize> bytes, std::size_t offset) {
  // Any nonzero byte reads as true, so a decode and re-encode writes it back as 1.
  return bytes[offset] != 0;
}

}  // namespace

std::span<const std::int16_t> TIndexDescriptor::KeyFieldNumbers() const noexcept {
  // fieldCount may be up to 255; clamping to 128 keeps the span inside the array, so a count of
  // 200 yields 128 entries.
  return std::span(fieldNumbers).first(std::min<std::size_t>(fieldCount, kMaxIndexFieldCount));
}

// Compares with a default-constructed descriptor, so every member, including all 128 entries of
// both arrays, must be zero or empty.
bool TIndexDescriptor::Empty() const { return *this == TIndexDescriptor{}; }

std::size_t KeyPartSize(std::span<const TFieldDescriptor> tableFields, std::int16_t fieldNumber) {
  if (fieldNumber == 0) return 0;
  const TFieldDescriptor* field = FindFieldByNumber(tableFields, static_cast<std::uint16_t>(fieldNumber));
  if (field == nullptr || IsBlobType(field->type)) return 0;
  // A BCD field always takes 8 bytes whatever its physicalSize; every other field takes its
  // physical size. Both get the null byte added.
  const std::size_t width = field->type == kTypeBcd ? kBcdKeyWidth : field->physicalSize;
  return kKeyNullByteSize + width;
}

std::size_t DerivedKeySize(const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> tableFields) {
  std::size_t size = 0;
  for (const std::int16_t number : descriptor.KeyFieldNumbers()) {
    const std::size_t part = KeyPartSize(tableFields, number);
    // A single unusable field makes the whole result 0 rather than a partial sum, so the checks
    // refuse the definition.
    if (part == 0) return 0;
    size += part;
  }
  return size + (descriptor.unique ? 0 : kRecordIDSuffixSize);
}

TIndexDescriptor MakeIndexDescriptor(std::string_view name, std::span<const TIndexField> fields, bool unique,
                                     bool caseInsensitive, TIndexCompression compression,
                                     std::span<const TFieldDescriptor> tableFields) {
  TIndexDescriptor descriptor{
      .name = std::string(name),
      .caseInsensitive = caseInsensitive,
      .unique = unique,
      .compression = static_cast<std::uint8_t>(compression),
      .fieldCount = static_cast<std::uint8_t>(std::min<std::size_t>(fields.size(), UINT8_MAX)),
  };
  // KeyFieldNumbers reads the fieldCount just set, so at most 128 fields are copied even when more
  // were given.
  for (std::size_t i = 0; i < descriptor.KeyFieldNumbers().size(); ++i) {
    descriptor.fieldNumbers[i] = fields[i].number;
    descriptor.fieldDescending[i] = fields[i].descending;
    descriptor.descending = descriptor.descending || fields[i].descending;
  }
  // More than 128 fields gives key size 0, since a size summed over the truncated list would be
  // too small.
  const std::size_t keySize = fields.size() > kMaxIndexFieldCount ? 0 : DerivedKeySize(descriptor, tableFields);
  descriptor.keySize = static_cast<std::uint16_t>(std::min<std::size_t>(keySize, UINT16_MAX));
  return descriptor;
}

TIndexDescriptor DefaultPrimaryIndexDescriptor() {
  const TIndexField recordID{.number = kRecordIDKeyField};
  return MakeIndexDescriptor("", std::span(&recordID, 1), true, false, TIndexCompression::icNone, {});
}

bool IsDefaultPrimaryIndex(const TIndexDescriptor& descriptor) {
  // Every member counts, so a primary on RecordID that differs only in compression or a flag is
  // not the default.
  return descriptor == DefaultPrimaryIndexDescriptor();
}

TIndexDescriptor DefaultTextIndexDescriptor() {
  return TIndexDescriptor{.name = std::string(kTextIndexName),
                          .keySize = kTextIndexKeySize,
                          .compression = static_cast<std::uint8_t>(TIndexCompression::icFull),
                          .noCounts = true};
}

TIndexKeyDefinition KeyDefinitionOf(const TIndexDescriptor& descriptor) {
  TIndexKeyDefinition definition{.indexName = descriptor.name,
                                 .unique = descriptor.unique,
                                 .caseInsensitive = descriptor.caseInsensitive};
  for (std::size_t i = 0; i < descriptor.KeyFieldNumbers().size(); ++i) {
    definition.fieldNumbers.push_back(descriptor.fieldNumbers[i]);
    definition.descending.push_back(descriptor.fieldDescending[i]);
  }
  return definition;
}

TIndexDescriptor DecodeIndexDescriptor(std::span<const std::uint8_t, kIndexDescriptorSize> bytes) {
  TIndexDescriptor descriptor{
      // A length byte above 60 reads on past the name field, so that the checks see the
      // overlong name rather than a cut one.
      .name = ReadShortString(&bytes[kNameOffset], kMaxShortStringLength),
      .keySize = ReadLE<std::uint16_t>(&bytes[kKeySizeOffset]),
      .descending = Flag(bytes, kDescendingOffset),
      .caseInsensitive = Flag(bytes, kCaseInsensitiveOffset),
      .unique = Flag(bytes, kUniqueOffset),
      .compression = bytes[kCompressionOffset],
      .fieldCount = bytes[kFieldCountOffset],
      .noCounts = Flag(bytes, kNoCountsOffset),
  };
  for (std::size_t i = 0; i < kMaxIndexFieldCount; ++i) {
    descriptor.fieldDescending[i] = Flag(bytes, kFieldDescendingOffset + i);
    descriptor.fieldNumbers[i] = ReadLE<std::int16_t>(&bytes[kFieldNumbersOffset + 2 * i]);
  }
  return descriptor;
}

void EncodeIndexDescriptor(const TIndexDescriptor& descriptor, std::span<std::uint8_t, kIndexDescriptorSize> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0);
  // Writes with the 60-byte name limit, while decoding accepts length bytes up to 255.
  WriteShortString(&bytes[kNameOffset], descriptor.name, kMaxIndexNameLength);
  WriteLE<std::uint16_t>(&bytes[kKeySizeOffset], descriptor.keySize);
  bytes[kDescendingOffset] = descriptor.descending ? 1 : 0;
  bytes[kCaseInsensitiveOffset] = descriptor.caseInsensitive ? 1 : 0;
  bytes[kUniqueOffset] = descriptor.unique ? 1 : 0;
  bytes[kCompressionOffset] = descriptor.compression;
  bytes[kFieldCountOffset] = descriptor.fieldCount;
  // All 128 entries are written, including those past the count, so the gap check sees the same
  // array after a round trip.
  for (std::size_t i = 0; i < kMaxIndexFieldCount; ++i) {
    bytes[kFieldDescendingOffset + i] = descriptor.fieldDescending[i] ? 1 : 0;
    WriteLE<std::int16_t>(&bytes[kFieldNumbersOffset + 2 * i], descriptor.fieldNumbers[i]);
  }
  bytes[kNoCountsOffset] = descriptor.noCounts ? 1 : 0;
}

}  // namespace kura
