/*
 * Holds a table's index file in memory and on disk: the header (free-list head, page count, root
 * page per slot), the 32 index descriptors, and the B+tree pages, reached as pinned TPage buffers
 * through the buffered-file cache. SetPageSize comes before any page access, then either
 * ReadIndexHeader and ReadDescriptors on open or InitIndexHeader for a new file. Mutators set
 * header_.headerChanged through MarkHeaderChanged and set descriptorsChanged_, and
 * WriteIndexHeader and WriteChangedDescriptors read those flags. Pages come from the free list or
 * are appended at nextPage, go back to the head of that list, and whole trees are freed by a
 * recursive walk that restarts on ETableChanged.
 */
#include "engine/storage/index/index_file.h"

#include <algorithm>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/table_sizes.h"
#include "engine/storage/index/index_definition_checks.h"

namespace kura {
namespace {

// The window for `slot` begins at slot * kIndexDescriptorSize; for example, slot 2 begins at twice
// the descriptor size. The fixed extent lets the codec take the window as a span of known size, so
// callers pass a slot below kIndexSlotCount.
std::span<std::uint8_t, kIndexDescriptorSize> DescriptorBytes(std::span<std::uint8_t> area, std::size_t slot) {
  return area.subspan(slot * kIndexDescriptorSize).first<kIndexDescriptorSize>();
}

}  // namespace

TIndexFile::TIndexFile(TBufferedFileOwner& owner) : TBufferedFile(owner) {}

void TIndexFile::SetPageSize(std::uint32_t pageSize) {
  // Validity is checked before the comparison, so a bad size raises even when it equals the held
  // one.
  if (!IndexPageSizeValid(pageSize)) RaiseFileError(kErrHeaderCorrupt);
  // An unchanged size keeps every cached page.
  if (pageSize == pageSize_) return;
  // Buffers are sized to the page size they were made for.
  DropAll();
  pageSize_ = pageSize;
  // Runs after pageSize_ is set because SlotSize and ContentSize, which size the buffers, both
  // return pageSize_.
  SizeCache();
}

bool TIndexFile::ReadIndexHeader() {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  ReadAt(0, bytes);
  Cipher().DecipherBuffer(bytes);
  // The counter is taken before header_ is overwritten, so the return value can tell whether
  // another writer moved it since the last read.
  const std::uint32_t heldCounter = header_.prologue.changeCounter;
  const TIndexFileHeader read = DecodeIndexFileHeader(bytes);
  CheckFileIdentity(Errors(), GetFileName(), read.prologue, Owner().Engine().EngineSignatureDigest());
  // Slots 1..secondaryIndexCount index the descriptor and root arrays, so a larger count must be
  // refused before header_ takes it; a rejected header leaves the held one untouched.
  if (read.secondaryIndexCount > kMaxSecondaryIndexCount) RaiseFileError(kErrHeaderCorrupt);
  header_ = read;
  // For example, a held counter of 4 and a read counter of 5 returns true, so cached state built
  // on the old header is stale.
  return header_.prologue.changeCounter != heldCounter;
}

void TIndexFile::WriteIndexHeader(bool force) {
  if (!force && !header_.headerChanged) return;
  // The header in memory moves on only once the write succeeded.
  TIndexFileHeader written = header_;
  // The copy's counter moves on and its marker is cleared, but the bytes were encoded before
  // clearing, so they still carry marker 1 for a changed header.
  std::array<std::uint8_t, kFileHeaderSize> bytes = TakeIndexHeaderForWrite(written);
  Cipher().EncipherBuffer(bytes);
  WriteAt(0, bytes);
  header_ = written;
}

void TIndexFile::ReadDescriptors() {
  std::vector<std::uint8_t> area(kDescriptorAreaSize);
  ReadAt(kDescriptorAreaOffset, area);
  // The area is deciphered as one buffer, matching WriteDescriptors, which enciphers it whole.
  Cipher().DecipherBuffer(area);
  for (std::size_t slot = 0; slot < kIndexSlotCount; ++slot) descriptors_[slot] = DecodeIndexDescriptor(DescriptorBytes(area, slot));
  const auto text = DescriptorBytes(area, kTextIndexSlot);
  // The full-text slot is kept as raw bytes as well, so WriteDescriptors puts it back byte for
  // byte rather than re-encoding it from the decoded form.
  std::copy(text.begin(), text.end(), textIndexDescriptor_.begin());
  // The area just read matches the disk, so nothing is pending.
  descriptorsChanged_ = false;
}

void TIndexFile::WriteDescriptors() {
  std::vector<std::uint8_t> area(kDescriptorAreaSize);
  // Only slots below the full-text slot are encoded from descriptors_; that slot's bytes come from
  // textIndexDescriptor_ next.
  for (std::size_t slot = 0; slot < kTextIndexSlot; ++slot) EncodeIndexDescriptor(descriptors_[slot], DescriptorBytes(area, slot));
  std::copy(textIndexDescriptor_.begin(), textIndexDescriptor_.end(), DescriptorBytes(area, kTextIndexSlot).begin());
  Cipher().EncipherBuffer(area);
  WriteAt(kDescriptorAreaOffset, area);
  descriptorsChanged_ = false;
}

void TIndexFile::InitIndexHeader() {
  // A default header means no pages (nextPage 1), no free list and every root 0; headerChanged
  // makes the next WriteIndexHeader persist it.
  header_ = TIndexFileHeader{};
  header_.prologue.signatureDigest = Owner().Engine().EngineSignatureDigest();
  header_.headerChanged = true;
  // Every slot is cleared first, so slots 1..30 are written as empty descriptors.
  descriptors_ = {};
  descriptors_[kPrimaryIndexSlot] = DefaultPrimaryIndexDescriptor();
  // Also marks the descriptors changed, so the new file's descriptor area is written too.
  SetDefaultTextIndex();
}

std::vector<std::string> TIndexFile::HeaderProblems(std::span<const TFieldDescriptor> fields) const {
  // The page size is passed because key-size limits depend on it; a 402-byte key is refused on a
  // 1024-byte page.
  return IndexHeaderProblems(header_, descriptors_, fields, pageSize_);
}

std::vector<std::string> TIndexFile::DefinitionProblems(std::uint8_t slot,
                                                        std::span<const TFieldDescriptor> fields) const {
  // Only defined indexes (0..SecondaryIndexCount) are checked; a higher slot throws
  // std::out_of_range rather than an engine error.
  CheckSlot(slot);
  return IndexDefinitionProblems(descriptors_, slot, fields, pageSize_);
}

std::vector<std::string> TIndexFile::TextIndexProblems() const {
  return kura::TextIndexProblems(header_, descriptors_[kTextIndexSlot]);
}

void TIndexFile::ResetTextIndex() {
  // The roots are written directly rather than through SetRootPage, so MarkHeaderChanged below is
  // what gets them persisted.
  header_.roots[kTextIndexSlot] = 0;
  header_.secondRoots[kTextIndexSlot] = 0;
  SetDefaultTextIndex();
  MarkHeaderChanged();
}

void TIndexFile::VerifyIndexHeader(std::span<const TFieldDescriptor> fields) const {
  // Only whether problems exist matters here; their text is dropped.
  if (!HeaderProblems(fields).empty()) RaiseFileError(kErrHeaderCorrupt);
}

const TIndexDescriptor& TIndexFile::Descriptor(std::uint8_t slot) const {
  CheckSlotNumber(slot);
  return descriptors_[slot];
}

std::optional<std::uint8_t> TIndexFile::FindIndex(std::string_view name) const {
  // Both sides are trimmed and compared ignoring case, so " byprice " finds "ByPrice"; the default
  // primary descriptor's name is empty, so an empty name finds slot 0.
  const std::string_view wanted = TrimBlanks(name);
  // The bound is inclusive because the secondaries occupy slots 1..count after the primary in slot
  // 0; the first match wins.
  for (std::uint8_t slot = 0; slot <= SecondaryIndexCount(); ++slot) {
    if (SameNameIgnoringCase(TrimBlanks(descriptors_[slot].name), wanted)) return slot;
  }
  return std::nullopt;
}

// Goes through Descriptor, so any of the 32 slots is accepted, including the full-text slot.
TPageFormat TIndexFile::PageFormat(std::uint8_t slot) const { return PageFormatOf(Descriptor(slot), pageSize_); }

void TIndexFile::SetTextIndexDescriptorBytes(std::span<const std::uint8_t, kIndexDescriptorSize> bytes) {
  std::copy(bytes.begin(), bytes.end(), textIndexDescriptor_.begin());
  // The raw bytes and the decoded descriptor are updated together so they never disagree.
  descriptors_[kTextIndexSlot] = DecodeIndexDescriptor(bytes);
  DescriptorsChanged();
}

void TIndexFile::SetPrimaryIndex(const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> fields) {
  // The check comes before any page is freed, so a refused definition leaves the old descriptor
  // and tree intact.
  const TIndexDescriptor checked = CheckNewPrimaryIndex(Errors(), GetFileName(), descriptors_[kPrimaryIndexSlot],
                                                        descriptor, fields, pageSize_);
  ReleaseTree(kPrimaryIndexSlot);
  // The checked descriptor is stored, not the argument; a primary index given the name "ignored"
  // is kept nameless and unique.
  descriptors_[kPrimaryIndexSlot] = checked;
  DescriptorsChanged();
}

std::uint8_t TIndexFile::AddSecondaryIndex(const TIndexDescriptor& descriptor,
                                           std::span<const TFieldDescriptor> fields) {
  // The span covers the primary and every secondary (count + 1 entries), so a new name is checked
  // against all of them.
  const std::span<const TIndexDescriptor> existing = std::span(descriptors_).first(SecondaryIndexCount() + 1U);
  const TIndexDescriptor checked =
      CheckNewSecondaryIndex(Errors(), GetFileName(), existing, descriptor, fields, pageSize_);
  const auto slot = static_cast<std::uint8_t>(SecondaryIndexCount() + 1);
  descriptors_[slot] = checked;
  // The new slot may hold stale roots from an index dropped earlier, so both are cleared.
  header_.roots[slot] = 0;
  header_.secondRoots[slot] = 0;
  ++header_.secondaryIndexCount;
  // The count is part of the header, so the header is rewritten as well as the descriptors.
  MarkHeaderChanged();
  DescriptorsChanged();
  return slot;
}

void TIndexFile::DeleteIndex(std::uint8_t slot, bool remove) {
  CheckSlot(slot);
  // The tree is freed in both modes; without `remove`, the index stays defined and only its pages
  // go.
  ReleaseTree(slot);
  if (!remove) return;
  if (slot == kPrimaryIndexSlot) {
    // The primary root is already 0 from ReleaseTree, so only the descriptor changes back.
    descriptors_[kPrimaryIndexSlot] = DefaultPrimaryIndexDescriptor();
  } else {
    const std::uint8_t last = SecondaryIndexCount();
    // For example, with count 3, deleting slot 1 moves 2 to 1 and 3 to 2, clears slot 3 and leaves
    // count 2; roots move with their descriptors so each tree stays with its index.
    for (std::uint8_t later = slot; later < last; ++later) {
      descriptors_[later] = descriptors_[later + 1];
      header_.roots[later] = header_.roots[later + 1];
      header_.secondRoots[later] = header_.secondRoots[later + 1];
    }
    descriptors_[last] = TIndexDescriptor{};
    header_.roots[last] = 0;
    header_.secondRoots[last] = 0;
    --header_.secondaryIndexCount;
    MarkHeaderChanged();
  }
  DescriptorsChanged();
}

void TIndexFile::CheckSlot(std::uint8_t slot) const {
  if (slot > SecondaryIndexCount()) throw std::out_of_range("no index in slot " + std::to_string(slot));
}

void TIndexFile::CheckSlotNumber(std::uint8_t slot) {
  if (slot >= kIndexSlotCount) throw std::out_of_range("index slot " + std::to_string(slot));
}

void TIndexFile::ReleaseTree(std::uint8_t slot) {
  // Each attempt starts from RootPage again with an empty `seen`, because a caught ETableChanged
  // means the header was re-read.
  for (;;) {
    try {
      std::vector<std::uint32_t> seen;
      if (RootPage(slot) != 0) ReleaseSubtree(RootPage(slot), slot, 1, seen);
      // The root is cleared only after the whole walk finished, so an interrupted walk leaves the
      // root still naming the tree.
      SetRootPage(slot, 0);
      return;
    } catch (const ETableChanged&) {
      // The freed pages were dropped with the cache; the fresh header has the tree again.
    }
  }
}

void TIndexFile::ReleaseSubtree(std::uint32_t page, std::uint8_t slot, std::size_t depth,
                                std::vector<std::uint32_t>& seen) {
  // A page met twice (or a tree too deep) would put a page on the free list twice.
  if (depth > kMaxTreeDepth || std::find(seen.begin(), seen.end(), page) != seen.end()) RaiseCorruptBuffer();
  // Depth starts at 1 for the root; each level adds one.
  seen.push_back(page);
  const TPageHandle handle = GetPage(page, slot);
  if (!handle->IsLeaf()) {
    // In an inner page, entries 1..Count hold child page numbers; the children are freed before
    // this page, while its entries can still be read.
    for (std::uint16_t i = 1; i <= handle->Count(); ++i) ReleaseSubtree(handle->EntryPointer(i), slot, depth + 1, seen);
  }
  // ReleasePage zeroes the count, so this must come after the loop that reads the entries.
  ReleasePage(*handle);
}

std::uint32_t TIndexFile::RootPage(std::uint8_t slot) const {
  CheckSlotNumber(slot);
  return header_.roots[slot];
}

void TIndexFile::SetRootPage(std::uint8_t slot, std::uint32_t page) {
  CheckSlotNumber(slot);
  header_.roots[slot] = page;
  MarkHeaderChanged();
}

std::uint32_t TIndexFile::SecondRootPage(std::uint8_t slot) const {
  CheckSlotNumber(slot);
  return header_.secondRoots[slot];
}

void TIndexFile::SetSecondRootPage(std::uint8_t slot, std::uint32_t page) {
  CheckSlotNumber(slot);
  header_.secondRoots[slot] = page;
  MarkHeaderChanged();
}

std::uint32_t TIndexFile::FirstFreePage() const noexcept {
  // For example, with no free page and nextPage 4, this returns 4; AllocatePage then compares
  // against nextPage to decide whether to append.
  return header_.firstFreePage != 0 ? header_.firstFreePage : header_.nextPage;
}

void TIndexFile::SetFirstFreePage(std::uint32_t page) {
  header_.firstFreePage = page;
  MarkHeaderChanged();
}

TPageHandle TIndexFile::PinnedPage(std::uint32_t number, TReadAhead readAhead) {
  const TBufferLookup lookup = GetBuffer(number, readAhead);
  // A failed lookup means another user committed meanwhile; callers restart their tree walk from
  // the root.
  if (!lookup.ok) throw ETableChanged();
  // The cast relies on NewBuffer creating every buffer as a TPage.
  return TPageHandle(static_cast<TPage*>(lookup.buffer));
}

TPageHandle TIndexFile::GetPage(std::uint32_t number, std::uint8_t slot, TReadAhead readAhead) {
  TPageHandle page = GetUnboundPage(number, readAhead);
  // TryBind returns a list of problems; any problem makes the page corrupt.
  if (!page->TryBind(PageFormat(slot)).empty()) RaiseCorruptBuffer();
  return page;
}

TPageHandle TIndexFile::GetUnboundPage(std::uint32_t number, TReadAhead readAhead) {
  // Slot count + 1 would append a page: no tree link may lead there.
  if (number == 0 || number > SlotCount()) RaiseCorruptBuffer();
  return PinnedPage(number, readAhead);
}

TPageHandle TIndexFile::AllocatePage(std::uint8_t slot) {
  const std::uint32_t number = FirstFreePage();
  TPageHandle page;
  if (number == header_.nextPage) {
    // nextPage is one past SlotCount, so GetUnboundPage would refuse it; PinnedPage reaches it
    // directly and so appends a page.
    page = PinnedPage(number, {});
  } else {
    page = GetUnboundPage(number);
    // Free pages carry count 0 (set by ReleasePage), so any entries mean the free list is damaged.
    if (page->Count() != 0) RaiseCorruptBuffer();
    // The popped page's link becomes the new head; 0 there empties the list.
    SetFirstFreePage(page->NextPage());
  }
  page->InitForIndex(slot);
  return page;
}

void TIndexFile::ReleasePage(TPage& page) {
  // For example, releasing 2 and then 1 leaves head 1 -> 2 -> 0, so 1 is reused first.
  page.SetCount(0);
  page.SetNextPage(header_.firstFreePage);
  SetFirstFreePage(page.Number());
}

void TIndexFile::RaiseIndexError(std::uint16_t code, std::uint8_t slot) const {
  // Descriptor validates the slot, so a slot of 32 or more throws before any engine error is
  // raised.
  Errors().RaiseEngineError(code, {.table = GetFileName(), .index = Descriptor(slot).name});
}

// A corrupt nextPage of 0 gives 0 pages rather than wrapping round to the largest number.
std::uint32_t TIndexFile::SlotCount() const { return header_.nextPage > 0 ? header_.nextPage - 1 : 0; }

// Every mark also moves the change counter.
void TIndexFile::MarkHeaderChanged() { MarkIndexHeaderChanged(header_); }

bool TIndexFile::WriteChangedDescriptors() {
  if (!descriptorsChanged_) return false;
  WriteDescriptors();
  return true;
}

std::unique_ptr<TBuffer> TIndexFile::NewBuffer() { return std::make_unique<TPage>(*this); }

TBufferBudget TIndexFile::Budget() const {
  const TEngineServices& engine = Owner().Engine();
  return {engine.MaxTableIndexBufferSize(), engine.MaxTableIndexBufferCount(), kBufferOverhead};
}

// For example, a capacity of 10 gives 5, and a capacity of 1 gives 1 instead of 0.
std::uint32_t TIndexFile::ReadAheadLimitFor(std::uint32_t capacity) const { return std::max<std::uint32_t>(1, capacity / 2); }

std::uint16_t TIndexFile::CorruptBufferError() const { return kErrIndexBuffersCorrupt; }

void TIndexFile::CheckRoomForSlot() const {
  // The second test keeps any new page number at or below 2^31 - 1.
  if (DataSize() + SlotSize() > Owner().MaxTableDataSize() || SlotCount() >= kMaxIndexPageNumber) RaiseTableFull();
}

void TIndexFile::CountAppendedSlot() {
  ++header_.nextPage;
  MarkHeaderChanged();
}

void TIndexFile::ResetHeaderToEmpty() {
  // Signature and descriptors are untouched, so the indexes stay defined with empty trees.
  ResetIndexHeaderToEmpty(header_);
  // Tables written without a full-text descriptor receive the default one.
  if (descriptors_[kTextIndexSlot].Empty()) SetDefaultTextIndex();
}

void TIndexFile::SetDefaultTextIndex() {
  std::array<std::uint8_t, kIndexDescriptorSize> bytes{};
  EncodeIndexDescriptor(DefaultTextIndexDescriptor(), bytes);
  // Goes through the setter so the raw bytes and decoded slot agree, and the descriptors are
  // marked changed.
  SetTextIndexDescriptorBytes(bytes);
}

void TIndexFile::DescriptorsChanged() { descriptorsChanged_ = true; }

}  // namespace kura
