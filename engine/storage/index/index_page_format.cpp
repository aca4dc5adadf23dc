/*
 * Reads and writes the 13-byte page header in little-endian order, and packs the leaf keys of
 * compressed indexes. PackKey chooses how many leading bytes a key shares with the previous key on
 * the page and how many zero bytes it can drop. PackedEntrySize turns that choice into a byte
 * count, and EncodePackedEntry writes the entry. DecodePackedEntry rebuilds the key and rejects
 * bytes that this format could not have produced. Decoding relies on the previous key still being
 * in the output buffer, so a page's entries must be read in order.
 */
#include "engine/storage/index/index_page_format.h"

#include <algorithm>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

// Header layout: a type byte, a 2-byte entry count, two 4-byte sibling links, then a 2-byte
// encoded size.
constexpr std::size_t kTypeOffset = 0;
constexpr std::size_t kEntryCountOffset = 1;
constexpr std::size_t kPreviousPageOffset = 3;
constexpr std::size_t kNextPageOffset = 7;
constexpr std::size_t kEncodedSizeOffset = 11;
// Breaks the build if the offsets stop adding up to kPageHeaderSize.
static_assert(kEncodedSizeOffset + 2 == kPageHeaderSize);

bool StoresPrefix(TIndexCompression compression) {
  return compression == TIndexCompression::icDuplicateByte || compression == TIndexCompression::icFull;
}

bool StoresSuffix(TIndexCompression compression) {
  return compression == TIndexCompression::icTrailingByte || compression == TIndexCompression::icFull;
}

// Length of the common start of key and previous, capped at kMaxPackedLength so it fits the prefix
// byte; an empty previous gives 0.
std::size_t SharedPrefix(std::span<const std::uint8_t> key, std::span<const std::uint8_t> previous) {
  const auto mismatch = std::mismatch(key.begin(), key.end(), previous.begin(), previous.end());
  return std::min<std::size_t>(static_cast<std::size_t>(mismatch.first - key.begin()), kMaxPackedLength);
}

// Counts zero bytes from the end back to the last nonzero byte, capped at kMaxPackedLength; an
// all-zero span counts its whole length.
std::size_t TrailingZeros(std::span<const std::uint8_t> bytes) {
  const auto lastNonZero = std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t byte) { return byte != 0; });
  return std::min<std::size_t>(static_cast<std::size_t>(lastNonZero - bytes.rbegin()), kMaxPackedLength);
}

}  // namespace

// image must hold at least kPageHeaderSize bytes; the type byte is copied without a range check.
TPageHeader DecodePageHeader(std::span<const std::uint8_t> image) {
  return TPageHeader{
      .type = image[kTypeOffset],
      .entryCount = ReadLE<std::uint16_t>(&image[kEntryCountOffset]),
      .previousPage = ReadLE<std::uint32_t>(&image[kPreviousPageOffset]),
      .nextPage = ReadLE<std::uint32_t>(&image[kNextPageOffset]),
      .encodedSize = ReadLE<std::uint16_t>(&image[kEncodedSizeOffset]),
  };
}

void EncodePageHeader(const TPageHeader& header, std::span<std::uint8_t> image) {
  image[kTypeOffset] = header.type;
  WriteLE<std::uint16_t>(&image[kEntryCountOffset], header.entryCount);
  WriteLE<std::uint32_t>(&image[kPreviousPageOffset], header.previousPage);
  WriteLE<std::uint32_t>(&image[kNextPageOffset], header.nextPage);
  WriteLE<std::uint16_t>(&image[kEncodedSizeOffset], header.encodedSize);
}

std::size_t TPageFormat::PackedHeadSize() const noexcept {
  return (StoresPrefix(compression) ? 1 : 0) + (StoresSuffix(compression) ? 1 : 0);
}

// Non-unique, 18-byte key: prefix 0 gives 14, so the 4 suffix bytes are never dropped as zeros;
// prefix 17 gives 17, leaving no zeros to drop.
std::size_t TPageFormat::TrailingZerosEnd(std::size_t prefix) const noexcept {
  if (unique) return keySize;
  return std::max(prefix, keySize - kRecordIDSuffixSize);
}

TPageFormat PageFormatOf(const TIndexDescriptor& descriptor, std::uint32_t pageSize) {
  return TPageFormat{.pageSize = pageSize,
                     .keySize = descriptor.keySize,
                     .unique = descriptor.unique,
                     .noCounts = descriptor.noCounts,
                     .compression = descriptor.Compression()};
}

TKeyPacking PackKey(const TPageFormat& format, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t> previous) {
  // Bytes past keySize are ignored.
  key = key.first(format.keySize);
  const std::size_t prefix = StoresPrefix(format.compression) ? SharedPrefix(key, previous) : 0;
  // Zeros are counted only between the shared prefix and TrailingZerosEnd. For the non-unique key
  // 1,'A','B', eleven zeros, 0x80,0,0,7 with no prefix, bytes 0..13 end in 11 zeros, so suffix is
  // 11.
  const std::size_t suffix =
      StoresSuffix(format.compression) ? TrailingZeros(key.subspan(prefix, format.TrailingZerosEnd(prefix) - prefix))
                                       : 0;
  return TKeyPacking{.prefix = static_cast<std::uint8_t>(prefix), .suffix = static_cast<std::uint8_t>(suffix)};
}

std::size_t PackedEntrySize(const TPageFormat& format, TKeyPacking packing) {
  // Full compression, 18-byte key, prefix 17, suffix 0: 2 + 18 - 17 - 0 + 4 = 7 bytes.
  return format.PackedHeadSize() + format.keySize - packing.prefix - packing.suffix + kPagePointerSize;
}

void EncodePackedEntry(const TPageFormat& format, std::span<const std::uint8_t> key, std::uint32_t recordNumber,
                       TKeyPacking packing, std::span<std::uint8_t> target) {
  auto out = target.begin();
  if (StoresPrefix(format.compression)) *out++ = packing.prefix;
  if (StoresSuffix(format.compression)) *out++ = packing.suffix;
  // The body is key[prefix, zerosEnd - suffix) followed by key[zerosEnd, keySize); the dropped
  // zeros lie between the two runs.
  const std::size_t zerosEnd = format.TrailingZerosEnd(packing.prefix);
  out = std::copy(key.begin() + packing.prefix, key.begin() + static_cast<std::ptrdiff_t>(zerosEnd - packing.suffix),
                  out);
  out = std::copy(key.begin() + static_cast<std::ptrdiff_t>(zerosEnd), key.begin() + format.keySize, out);
  // The record number follows the key bytes, little-endian.
  WriteLE<std::uint32_t>(&*out, recordNumber);
}

bool DecodePackedEntry(const TPageFormat& format, std::span<const std::uint8_t> source, bool first,
                       std::span<std::uint8_t> key, TUnpackedEntry& entry) {
  const std::size_t headSize = format.PackedHeadSize();
  if (source.size() < headSize) return false;
  std::size_t at = 0;
  const std::size_t prefix = StoresPrefix(format.compression) ? source[at++] : 0;
  const std::size_t suffix = StoresSuffix(format.compression) ? source[at++] : 0;
  // A stored length byte of 255 fails the cap.
  if (prefix > kMaxPackedLength || suffix > kMaxPackedLength || prefix > format.keySize) return false;
  // The first entry has no earlier key on the page to share bytes with.
  if (first && prefix != 0) return false;
  const std::size_t zerosEnd = format.TrailingZerosEnd(prefix);
  // Because zerosEnd is at least prefix, this check also keeps stored from going negative.
  if (suffix > zerosEnd - prefix) return false;
  const std::size_t stored = format.keySize - prefix - suffix;
  // The whole entry must fit in source before anything is copied into key.
  if (source.size() < headSize + stored + kPagePointerSize) return false;

  const auto body = source.begin() + static_cast<std::ptrdiff_t>(headSize);
  // These are the bytes stored before the dropped zeros; the remaining stored - leading bytes are
  // key[zerosEnd, keySize).
  const std::size_t leading = zerosEnd - suffix - prefix;
  // key must hold at least keySize bytes; its first prefix bytes keep whatever the previous call
  // left there.
  std::copy_n(body, leading, key.begin() + static_cast<std::ptrdiff_t>(prefix));
  std::fill_n(key.begin() + static_cast<std::ptrdiff_t>(zerosEnd - suffix), suffix, 0);
  std::copy(body + static_cast<std::ptrdiff_t>(leading), body + static_cast<std::ptrdiff_t>(stored),
            key.begin() + static_cast<std::ptrdiff_t>(zerosEnd));
  entry.packing = TKeyPacking{.prefix = static_cast<std::uint8_t>(prefix), .suffix = static_cast<std::uint8_t>(suffix)};
  entry.recordNumber = ReadLE<std::uint32_t>(&source[headSize + stored]);
  entry.size = headSize + stored + kPagePointerSize;
  return true;
}

}  // namespace kura
