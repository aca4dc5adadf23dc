#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/storage/cache/buffer.h"
#include "engine/storage/index/index_page_format.h"

namespace kura {

class TIndexFile;

// A cached index page with its entries decoded. A page read from disk keeps its image
// until a tree operation binds it to its index (TIndexFile::GetPage), which decodes the
// entries once; from then on the entries are the page and the image is made from them
// when the page is written.
//
// Entries are numbered from 1. Each is held expanded: key (key size bytes), pointer
// (child page or record number), on branches that keep counts the subtree count, and on
// leaves of a compressed index the packing of its key (shared prefix and left-out
// trailing zeros), which the operations below keep current together with the encoded
// size. Entries of every page that does not pack its keys are thus laid out as in the
// image, and decoding or encoding them is one copy. Every change marks the page dirty.
class TPage final : public TBuffer {
 public:
  explicit TPage(TIndexFile& file);

  TPageType Type() const noexcept { return static_cast<TPageType>(header_.type); }
  void SetType(TPageType type);
  bool IsLeaf() const noexcept { return IsLeafPage(Type()); }
  bool IsRoot() const noexcept { return IsRootPage(Type()); }
  // The entries of the page. Setting a smaller count drops the last entries; a larger
  // one appends zeroed entries.
  std::uint16_t Count() const noexcept { return header_.entryCount; }
  void SetCount(std::uint16_t count);
  std::uint32_t PreviousPage() const noexcept { return header_.previousPage; }
  void SetPreviousPage(std::uint32_t page);
  std::uint32_t NextPage() const noexcept { return header_.nextPage; }
  void SetNextPage(std::uint32_t page);
  // Bytes of packed entries of a compressed leaf; 0 for every other page.
  std::uint16_t EncodedSize() const noexcept { return header_.encodedSize; }
  const TPageHeader& Header() const noexcept { return header_; }

  // Whether the entries are decoded for an index, and for which format.
  bool Bound() const noexcept { return bound_; }
  const TPageFormat& Format() const noexcept { return format_; }
  // Makes the page an empty page of the index in `slot`: header zeroed, format taken
  // from the index's descriptor.
  void InitForIndex(std::uint8_t slot);
  // Decodes the entries of a page read from disk for an index of `format`; a bound page
  // must already have it. Returns what is wrong with the page (empty when nothing).
  std::string_view TryBind(const TPageFormat& format);

  std::span<const std::uint8_t> EntryKey(std::uint16_t i) const;
  std::span<const std::uint8_t> FirstKey() const { return EntryKey(1); }
  std::span<const std::uint8_t> LastKey() const { return EntryKey(Count()); }
  // Child page of a branch entry, record number of a leaf entry.
  std::uint32_t EntryPointer(std::uint16_t i) const;
  void SetEntryPointer(std::uint16_t i, std::uint32_t value);
  // Records in the subtree of a branch entry (0 when the index keeps no counts); 1 for a
  // leaf entry. Changing it is ignored for leaves and for indexes without counts.
  std::uint32_t EntryCount(std::uint16_t i) const;
  void SetEntryCount(std::uint16_t i, std::uint32_t count);
  void IncrementEntryCount(std::uint16_t i);
  void DecrementEntryCount(std::uint16_t i);
  // None on pages that do not pack their keys.
  TKeyPacking EntryPacking(std::uint16_t i) const;

  // Inserts an entry with `key` (pointer and count 0) after entry i (0: in front) and
  // returns its position.
  std::uint16_t InsertEntryAfter(std::uint16_t i, std::span<const std::uint8_t> key);
  void DeleteEntry(std::uint16_t i);
  void SetEntryKey(std::uint16_t i, std::span<const std::uint8_t> key);

  // Sum of the entry counts of a branch, the entry count of a leaf.
  std::uint32_t SubtreeTotal() const;
  // The records before entry i: the counts of entries 1..i-1 (i - 1 in a leaf).
  std::uint32_t CountBefore(std::uint16_t i) const;
  // The entries a page of this kind holds at most (for a compressed leaf, packed at the
  // smallest entry size: its real bound is its encoded size).
  std::size_t Capacity() const;
  bool IsOverfull() const;

  // Packing of entry i from its predecessor on the page (and the encoded size with it);
  // entries are renumbered by insertions and deletions, so callers name the entries
  // whose predecessor changed.
  void RecomputeCompression(std::uint16_t i);
  // Packing of every entry and the encoded size.
  void RecomputeEncodedSize();

  // Moves entries keep + 1..Count() to the front of `right`, the page after this one.
  void MoveTailTo(TPage& right, std::uint16_t keep);
  // Moves the first `count` entries to the end of `left`, the page before this one.
  void MoveHeadTo(TPage& left, std::uint16_t count);

  // Full-text pages hold raw bytes after the header.
  std::span<const std::uint8_t> TextPageData() const;
  void SetTextPageData(std::span<const std::uint8_t> bytes);

  // Decodes a whole image (page size bytes) for `format`; a malformed one raises the
  // index's corrupt-buffer error (8965). The page is clean afterwards.
  void LoadFromImage(std::span<const std::uint8_t> image, const TPageFormat& format);
  // The image of the page: header, packed entries, zeros.
  void SaveToImage(std::span<std::uint8_t> image) const;

  void CopyFrom(const TBuffer& other) override;
  void Reset(std::uint32_t number) override;
  bool Equals(const TBuffer& other) const override;

 protected:
  // Keeps the image and its header; the entries wait for TryBind.
  void TakeSlotBytes(std::span<const std::uint8_t> plain) override;
  void MakeSlotBytes(std::span<std::uint8_t> plain) const override;

 private:
  std::size_t EntryStride() const noexcept { return StrideFor(IsLeaf()); }
  std::size_t StrideFor(bool leaf) const noexcept;
  std::uint8_t* EntryAt(std::uint16_t i);
  const std::uint8_t* EntryAt(std::uint16_t i) const;
  void CheckEntry(std::uint16_t i) const;
  void CheckKey(std::span<const std::uint8_t> key) const;
  bool PacksEntries() const noexcept { return IsLeaf() && format_.PacksLeaves(); }
  bool KeepsCounts() const noexcept { return !IsLeaf() && !format_.noCounts; }
  void SetPacking(std::uint16_t i, TKeyPacking packing);
  // Inserts `count` raw entries (EntryStride() bytes each) after entry i.
  void InsertRawEntries(std::uint16_t i, std::span<const std::uint8_t> raw, std::uint16_t count);
  std::span<const std::uint8_t> RawEntries(std::uint16_t first, std::uint16_t count) const;
  void EraseEntries(std::uint16_t first, std::uint16_t count);
  std::string_view DecodeEntries(std::span<const std::uint8_t> image);
  void EncodeEntries(std::span<std::uint8_t> area) const;
  void Changed() { MarkDirty(); }

  TPageHeader header_{};
  TPageFormat format_{};
  bool bound_ = false;
  std::vector<std::uint8_t> entries_;
};

// Holds one pin on a page and releases it on every path.
class TPageHandle {
 public:
  TPageHandle() noexcept = default;
  // Takes over a pin that the index file gave.
  explicit TPageHandle(TPage* page) noexcept : pin_(page), page_(page) {}

  TPage* Get() const noexcept { return page_; }
  TPage* operator->() const noexcept { return page_; }
  TPage& operator*() const noexcept { return *page_; }
  explicit operator bool() const noexcept { return page_ != nullptr; }
  void Release() noexcept {
    pin_.Release();
    page_ = nullptr;
  }

 private:
  TBufferPin pin_;
  TPage* page_ = nullptr;
};

}  // namespace kura
