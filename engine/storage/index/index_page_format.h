#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/storage/index/index_descriptor.h"

// The page images of an index file: a 13-byte page header, then the entries packed one
// after another. Branch entries are key, child page and (unless the index keeps no
// counts) the records in the child's subtree; leaf entries are key and record number,
// the key packed by the index's leaf compression.
namespace kura {

inline constexpr std::size_t kPageHeaderSize = 13;
inline constexpr std::size_t kPagePointerSize = 4;
inline constexpr std::size_t kPageCountSize = 4;
// Prefix and suffix lengths of packed keys are stored in one byte each and never reach 255.
inline constexpr std::size_t kMaxPackedLength = 254;

enum class TPageType : std::uint8_t { ptRootBranch = 0, ptBranch = 1, ptLeaf = 2, ptRootLeaf = 3, ptTextIndex = 4 };
inline constexpr std::uint8_t kMaxPageType = 4;

constexpr bool IsLeafPage(TPageType type) { return type == TPageType::ptLeaf || type == TPageType::ptRootLeaf; }
constexpr bool IsRootPage(TPageType type) { return type == TPageType::ptRootBranch || type == TPageType::ptRootLeaf; }

struct TPageHeader {
  // Kept as stored: a damaged image may hold a value that is no page type.
  std::uint8_t type = 0;
  std::uint16_t entryCount = 0;
  // Neighbours on the same level, 0 at either end; a free page links the next free one.
  std::uint32_t previousPage = 0;
  std::uint32_t nextPage = 0;
  // Bytes of packed entries; compressed leaves only, else 0.
  std::uint16_t encodedSize = 0;
  friend bool operator==(const TPageHeader&, const TPageHeader&) = default;
};

TPageHeader DecodePageHeader(std::span<const std::uint8_t> image);
void EncodePageHeader(const TPageHeader& header, std::span<std::uint8_t> image);

// What the entries of an index's pages look like, from its descriptor and the page size.
struct TPageFormat {
  std::uint32_t pageSize = 0;
  std::uint16_t keySize = 0;
  bool unique = true;
  bool noCounts = false;
  TIndexCompression compression = TIndexCompression::icNone;
  friend bool operator==(const TPageFormat&, const TPageFormat&) = default;

  std::size_t EntryAreaSize() const noexcept { return pageSize - kPageHeaderSize; }
  std::size_t BranchEntrySize() const noexcept {
    return keySize + kPagePointerSize + (noCounts ? 0 : kPageCountSize);
  }
  std::size_t PlainLeafEntrySize() const noexcept { return keySize + kPagePointerSize; }
  bool PacksLeaves() const noexcept { return compression != TIndexCompression::icNone; }
  // Bytes in front of a packed key: p, s, or both.
  std::size_t PackedHeadSize() const noexcept;
  std::size_t BranchCapacity() const noexcept { return EntryAreaSize() / BranchEntrySize(); }
  std::size_t PlainLeafCapacity() const noexcept { return EntryAreaSize() / PlainLeafEntrySize(); }
  // Where the run of trailing zeros that a packed key may leave out ends, for a key
  // packed after `prefix` shared bytes: the key's end, or in a non-unique index the start
  // of its RecordID suffix, which is always stored (unless the prefix covers part of it).
  std::size_t TrailingZerosEnd(std::size_t prefix) const noexcept;
};

TPageFormat PageFormatOf(const TIndexDescriptor& descriptor, std::uint32_t pageSize);

// How one leaf key is packed: p bytes shared with the key before it on the page, s
// trailing zero bytes not stored.
struct TKeyPacking {
  std::uint8_t prefix = 0;
  std::uint8_t suffix = 0;
  friend bool operator==(const TKeyPacking&, const TKeyPacking&) = default;
};

// `previous` is empty for the first entry of a page (which shares nothing).
TKeyPacking PackKey(const TPageFormat& format, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t> previous);
// The encoded size of a packed leaf entry, record number included.
std::size_t PackedEntrySize(const TPageFormat& format, TKeyPacking packing);
// Writes the packed entry at the start of `target` (at least PackedEntrySize bytes).
void EncodePackedEntry(const TPageFormat& format, std::span<const std::uint8_t> key, std::uint32_t recordNumber,
                       TKeyPacking packing, std::span<std::uint8_t> target);

// One packed entry read back: the key rebuilt into `key` (whose first p bytes must hold
// the previous key's), the record number and the bytes the entry took.
struct TUnpackedEntry {
  TKeyPacking packing{};
  std::uint32_t recordNumber = 0;
  std::size_t size = 0;
};
// False for bytes that no entry of this format can be: lengths beyond the key, a prefix
// on the first entry, or an entry running past `source`.
bool DecodePackedEntry(const TPageFormat& format, std::span<const std::uint8_t> source, bool first,
                       std::span<std::uint8_t> key, TUnpackedEntry& entry);

}  // namespace kura
