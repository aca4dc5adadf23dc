#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/cache/buffered_file.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/index/index_definition_checks.h"
#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/index/index_file_header.h"
#include "engine/storage/index/index_page.h"

namespace kura {

// A page read found that another user had committed changes meanwhile: the table's caches
// were dropped and its headers re-read, and the tree operation must start again from the
// root with them.
class ETableChanged : public std::exception {
 public:
  const char* what() const noexcept override { return "the table changed while an index page was read"; }
};

// The index file of a table: the 512-byte header, the 32 index descriptors (24576 bytes)
// and the pages of every index's B+tree, cached as TPage buffers. The header and the
// descriptor area are each enciphered as one buffer when the table is encrypted, every
// page as one buffer too. The page size is the table's (data header), set before use.
class TIndexFile final : public TBufferedFile {
 public:
  static constexpr std::uint64_t kDescriptorAreaOffset = 512;
  static constexpr std::size_t kDescriptorAreaSize = kIndexDescriptorSize * kIndexSlotCount;
  static constexpr std::uint64_t kDataStart = kDescriptorAreaOffset + kDescriptorAreaSize;
  static constexpr std::uint32_t kGrowthStep = 32;
  static constexpr std::uint32_t kBufferOverhead = 56;
  static constexpr std::size_t kMaxTreeDepth = 64;

  explicit TIndexFile(TBufferedFileOwner& owner);

  // A size outside 1024-16384 or not a multiple of 8 is a corrupt header (8961). Pages
  // cached with another size are dropped.
  void SetPageSize(std::uint32_t pageSize);
  std::uint32_t PageSize() const noexcept { return pageSize_; }

  const TIndexFileHeader& Header() const noexcept { return header_; }

  // Reads and deciphers the header with the checks of every open (version 12035/12036,
  // signature 12036, more than 30 secondary indexes 8961); returns whether the change
  // counter moved.
  bool ReadIndexHeader();
  // When forced or changed: the change counter moves on and the header is written.
  void WriteIndexHeader(bool force);
  // The whole descriptor area, deciphered (a short file raises 9217).
  void ReadDescriptors();
  void WriteDescriptors();
  // A new file's header and descriptors, held in memory and marked for writing: version
  // 6, the engine's signature digest, no pages, the default primary index.
  void InitIndexHeader();
  // Truncates the file to its descriptors and resets the header: no pages, every tree
  // empty; the indexes stay defined.
  void EmptyIndexFile() { TruncateToHeader(); }
  // The checks of an open: any problem IndexHeaderProblems finds raises 8961.
  void VerifyIndexHeader(std::span<const TFieldDescriptor> fields) const;
  std::vector<std::string> HeaderProblems(std::span<const TFieldDescriptor> fields) const;
  // The parts of HeaderProblems: the header's page numbers, the definition in `slot`
  // (0..30), the full-text slot.
  std::vector<std::string> PageNumberProblems() const { return IndexPageNumberProblems(header_); }
  std::vector<std::string> DefinitionProblems(std::uint8_t slot, std::span<const TFieldDescriptor> fields) const;
  std::vector<std::string> TextIndexProblems() const;
  // The full-text slot made the default one (no fields, no pages); its old pages are
  // left to whoever rebuilds the file.
  void ResetTextIndex();

  std::uint8_t SecondaryIndexCount() const noexcept { return header_.secondaryIndexCount; }
  // Any slot 0..31; unused slots are empty descriptors.
  const TIndexDescriptor& Descriptor(std::uint8_t slot) const;
  // The slot of the index named `name` (trimmed, any case; empty: the primary index).
  std::optional<std::uint8_t> FindIndex(std::string_view name) const;
  TPageFormat PageFormat(std::uint8_t slot) const;
  // Slot 31 as stored: its parameters belong to the full-text index.
  std::span<const std::uint8_t, kIndexDescriptorSize> TextIndexDescriptorBytes() const noexcept {
    return textIndexDescriptor_;
  }
  void SetTextIndexDescriptorBytes(std::span<const std::uint8_t, kIndexDescriptorSize> bytes);

  // Replaces the default primary index (9993 when another one is defined; 9487, 12292,
  // 10026 for a bad definition). The old tree's pages are freed; the new tree is empty.
  void SetPrimaryIndex(const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> fields);
  // Appends a secondary index with an empty tree and returns its slot (the checks of
  // CheckNewSecondaryIndex).
  std::uint8_t AddSecondaryIndex(const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> fields);
  // Frees the pages of the index in `slot`. With `remove`, a secondary index is dropped
  // (later slots move down one) and the primary index reverts to the default one;
  // without, the index stays defined with an empty tree.
  void DeleteIndex(std::uint8_t slot, bool remove);

  std::uint32_t RootPage(std::uint8_t slot) const;
  void SetRootPage(std::uint8_t slot, std::uint32_t page);
  std::uint32_t SecondRootPage(std::uint8_t slot) const;
  void SetSecondRootPage(std::uint8_t slot, std::uint32_t page);
  // The head of the free-page list, or when the list is empty the next page number.
  std::uint32_t FirstFreePage() const noexcept;
  void SetFirstFreePage(std::uint32_t page);
  static constexpr std::uint64_t DataStart() noexcept { return kDataStart; }

  // Page `number` of the index in `slot`, pinned, its entries decoded. A number outside
  // the file or a malformed page raises 8965; ETableChanged when another user committed
  // while the page was missing.
  TPageHandle GetPage(std::uint32_t number, std::uint8_t slot, TReadAhead readAhead = {});
  // A page with its header only (free pages, checks of damaged files).
  TPageHandle GetUnboundPage(std::uint32_t number, TReadAhead readAhead = {});
  // A page for the index in `slot`: the head of the free list, else a new page at the
  // end of the file (9479 when the file would outgrow the engine's maximum). Empty,
  // zeroed header, bound to the index.
  TPageHandle AllocatePage(std::uint8_t slot);
  // Puts a page at the head of the free list: no entries, linked to the former head.
  void ReleasePage(TPage& page);

  // Raises `code` naming the table and the index in `slot`.
  [[noreturn]] void RaiseIndexError(std::uint16_t code, std::uint8_t slot) const;

  std::uint64_t HeaderBytes() const override { return kDataStart; }
  std::uint32_t SlotSize() const override { return pageSize_; }
  std::uint32_t ContentSize() const override { return pageSize_; }
  std::uint32_t SlotCount() const override;

  bool ReadHeader() override { return ReadIndexHeader(); }
  void WriteHeader() override { WriteIndexHeader(true); }
  void MarkHeaderChanged() override;
  bool HeaderChanged() const override { return header_.headerChanged; }
  bool WriteChangedDescriptors() override;

 protected:
  std::unique_ptr<TBuffer> NewBuffer() override;
  TBufferBudget Budget() const override;
  std::uint32_t GrowthStep() const override { return kGrowthStep; }
  // Half the capacity, at least 1: a leaf level built in key order lies in consecutive pages.
  std::uint32_t ReadAheadLimitFor(std::uint32_t capacity) const override;
  std::uint16_t CorruptBufferError() const override;
  // Full when another page would take the file beyond the maximum size or the page
  // numbers beyond 2^31 - 1.
  void CheckRoomForSlot() const override;
  void CountAppendedSlot() override;
  void ResetHeaderToEmpty() override;

 private:
  // Slot 31 holds the default full-text descriptor (no fields); the descriptors are marked changed.
  void SetDefaultTextIndex();
  // A defined index (0..SecondaryIndexCount()), and any of the 32 slots.
  void CheckSlot(std::uint8_t slot) const;
  static void CheckSlotNumber(std::uint8_t slot);
  TPageHandle PinnedPage(std::uint32_t number, TReadAhead readAhead);
  // Frees every page of the tree in `slot` and empties it, starting again when another
  // user's commit interrupts the walk.
  void ReleaseTree(std::uint8_t slot);
  void ReleaseSubtree(std::uint32_t page, std::uint8_t slot, std::size_t depth, std::vector<std::uint32_t>& seen);
  void DescriptorsChanged();

  TIndexFileHeader header_;
  std::array<TIndexDescriptor, kIndexSlotCount> descriptors_;
  std::array<std::uint8_t, kIndexDescriptorSize> textIndexDescriptor_{};
  std::uint32_t pageSize_ = 0;
  bool descriptorsChanged_ = false;
};

}  // namespace kura
