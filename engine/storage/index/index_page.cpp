/*
 * Implements an index page buffer that holds its entries decoded in `entries_`. Entries are
 * fixed-stride records: key bytes, a pointer, then a subtree count on counting branches or two
 * packing bytes on packed leaves. A page taken from an image keeps only its header until TryBind
 * decodes the entries for a format. From then on, accessors, edits and moves work on `entries_`,
 * and SaveToImage encodes them back. On packed leaves, `header_.encodedSize` is the sum of the
 * packed entry sizes. Insert, delete, key changes and RecomputeCompression adjust it step by step,
 * and RecomputeEncodedSize rebuilds it. Full-text pages are never decoded; their bytes after the
 * header are handled raw.
 */
#include "engine/storage/index/index_page.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include "engine/common/byte_codec.h"
#include "engine/storage/index/index_file.h"

namespace kura {
namespace {

// After the key: the pointer, then the count (branches) or the packing (packed leaves).
constexpr std::size_t kPointerOffsetAfterKey = 0;
// A branch entry has a count and a packed leaf entry has a packing, never both, so both start
// right after the pointer.
constexpr std::size_t kCountOffsetAfterKey = kPagePointerSize;
constexpr std::size_t kPrefixOffsetAfterKey = kPagePointerSize;
constexpr std::size_t kSuffixOffsetAfterKey = kPagePointerSize + 1;
// One byte of prefix length and one byte of suffix length.
constexpr std::size_t kPackingSize = 2;

// Problems that DecodeEntries and TryBind return; an empty view means the page is fine.
constexpr std::string_view kUnknownType = "the page type is unknown";
constexpr std::string_view kEntriesOverrun = "the entries run past the end of the page";
constexpr std::string_view kMalformedEntry = "a packed entry is malformed";
constexpr std::string_view kEncodedSizeDiffers = "the encoded size differs from the packed entries";
constexpr std::string_view kOtherFormat = "the page is bound to an index of another key format";

// Relies on every TPage being constructed with a TIndexFile, which the constructor requires.
TIndexFile& IndexFileOf(const TBuffer& buffer) { return static_cast<TIndexFile&>(buffer.File()); }

}  // namespace

TPage::TPage(TIndexFile& file) : TBuffer(file) {}

void TPage::SetType(TPageType type) {
  // Leaf and branch entries have different strides, so bound entries must be re-laid before the
  // type changes.
  const bool leafChanges = IsLeafPage(type) != IsLeaf();
  if (leafChanges && bound_ && Count() > 0) {
    // The entries keep key and pointer; counts and packing are those of the new kind.
    const std::size_t oldStride = EntryStride();
    // Only key and pointer survive; the count or packing bytes of the new kind start zeroed.
    const std::size_t newStride = StrideFor(IsLeafPage(type));
    std::vector<std::uint8_t> entries(Count() * newStride, 0);
    for (std::size_t i = 0; i < Count(); ++i) {
      std::copy_n(&entries_[i * oldStride], format_.keySize + kPagePointerSize, &entries[i * newStride]);
    }
    entries_ = std::move(entries);
  }
  // Set before RecomputeEncodedSize, so that PacksEntries reflects the new kind when repacking or
  // zeroing the encoded size.
  header_.type = static_cast<std::uint8_t>(type);
  if (leafChanges && bound_) RecomputeEncodedSize();
  Changed();
}

std::size_t TPage::StrideFor(bool leaf) const noexcept {
  // Packed leaves carry the two packing bytes on top of the plain leaf entry.
  if (leaf) return format_.PlainLeafEntrySize() + (format_.PacksLeaves() ? kPackingSize : 0);
  return format_.BranchEntrySize();
}

// resize keeps the first entries and zero-fills new ones, so the packing and encoded size are
// rebuilt for all of them.
void TPage::SetCount(std::uint16_t count) {
  if (!bound_) throw std::logic_error("entries of an index page that is not bound to its index");
  entries_.resize(std::size_t{count} * EntryStride());
  header_.entryCount = count;
  RecomputeEncodedSize();
  Changed();
}

void TPage::SetPreviousPage(std::uint32_t page) {
  header_.previousPage = page;
  Changed();
}

void TPage::SetNextPage(std::uint32_t page) {
  header_.nextPage = page;
  Changed();
}

// Count becomes 0 with the zeroed header, which matches the cleared entries.
void TPage::InitForIndex(std::uint8_t slot) {
  header_ = {};
  format_ = IndexFileOf(*this).PageFormat(slot);
  bound_ = true;
  entries_.clear();
  Changed();
}

// A bound page only compares formats. On failure, the page stays unbound with no entries, but
// `format_` and `header_` keep what was tried.
std::string_view TPage::TryBind(const TPageFormat& format) {
  if (bound_) return format_ == format ? std::string_view{} : kOtherFormat;
  format_ = format;
  const std::string_view problem = DecodeEntries(Content());
  bound_ = problem.empty();
  if (!bound_) entries_.clear();
  return problem;
}

void TPage::CheckKey(std::span<const std::uint8_t> key) const {
  if (key.size() < format_.keySize) {
    throw std::invalid_argument("a key of " + std::to_string(key.size()) + " bytes for an index with keys of " +
                                std::to_string(format_.keySize));
  }
}

// Entries are 1-based, so 0 and anything past Count are rejected. An unbound page rejects every
// index.
void TPage::CheckEntry(std::uint16_t i) const {
  if (!bound_ || i == 0 || i > Count()) {
    throw std::out_of_range("index page entry " + std::to_string(i) + " of " + std::to_string(Count()));
  }
}

// No range check. Entry 3 with a stride of 14 starts at byte 28.
std::uint8_t* TPage::EntryAt(std::uint16_t i) { return entries_.data() + (i - 1U) * EntryStride(); }

const std::uint8_t* TPage::EntryAt(std::uint16_t i) const { return entries_.data() + (i - 1U) * EntryStride(); }

std::span<const std::uint8_t> TPage::EntryKey(std::uint16_t i) const {
  CheckEntry(i);
  return {EntryAt(i), format_.keySize};
}

std::uint32_t TPage::EntryPointer(std::uint16_t i) const {
  CheckEntry(i);
  return ReadLE<std::uint32_t>(EntryAt(i) + format_.keySize + kPointerOffsetAfterKey);
}

void TPage::SetEntryPointer(std::uint16_t i, std::uint32_t value) {
  CheckEntry(i);
  WriteLE<std::uint32_t>(EntryAt(i) + format_.keySize + kPointerOffsetAfterKey, value);
  Changed();
}

std::uint32_t TPage::EntryCount(std::uint16_t i) const {
  CheckEntry(i);
  // A leaf entry stands for one record; a branch without counts reports 0.
  if (IsLeaf()) return 1;
  return KeepsCounts() ? ReadLE<std::uint32_t>(EntryAt(i) + format_.keySize + kCountOffsetAfterKey) : 0;
}

void TPage::SetEntryCount(std::uint16_t i, std::uint32_t count) {
  CheckEntry(i);
  if (!KeepsCounts()) return;
  WriteLE<std::uint32_t>(EntryAt(i) + format_.keySize + kCountOffsetAfterKey, count);
  Changed();
}

void TPage::IncrementEntryCount(std::uint16_t i) {
  if (KeepsCounts()) SetEntryCount(i, EntryCount(i) + 1);
}

void TPage::DecrementEntryCount(std::uint16_t i) {
  // Stops at 0, so a count never wraps below zero.
  if (KeepsCounts() && EntryCount(i) > 0) SetEntryCount(i, EntryCount(i) - 1);
}

TKeyPacking TPage::EntryPacking(std::uint16_t i) const {
  CheckEntry(i);
  if (!PacksEntries()) return {};
  const std::uint8_t* after = EntryAt(i) + format_.keySize;
  return TKeyPacking{.prefix = after[kPrefixOffsetAfterKey], .suffix = after[kSuffixOffsetAfterKey]};
}

// Neither checks the index nor marks the page dirty; callers do both.
void TPage::SetPacking(std::uint16_t i, TKeyPacking packing) {
  std::uint8_t* after = EntryAt(i) + format_.keySize;
  after[kPrefixOffsetAfterKey] = packing.prefix;
  after[kSuffixOffsetAfterKey] = packing.suffix;
}

std::uint16_t TPage::InsertEntryAfter(std::uint16_t i, std::span<const std::uint8_t> key) {
  // i may be 0 (insert in front) up to Count (append).
  if (!bound_ || i > Count()) throw std::out_of_range("insertion after index page entry " + std::to_string(i));
  CheckKey(key);
  // A full 16-bit count cannot grow further.
  if (Count() == std::numeric_limits<std::uint16_t>::max()) IndexFileOf(*this).RaiseCorruptBuffer();
  // The entry is zeroed apart from its key, so its pointer, count and packing start at 0.
  std::vector<std::uint8_t> raw(EntryStride());
  std::copy_n(key.begin(), format_.keySize, raw.begin());
  InsertRawEntries(i, raw, 1);
  const auto position = static_cast<std::uint16_t>(i + 1);
  if (PacksEntries()) {
    // Counted unpacked first, so that recomputing takes the same size off again.
    header_.encodedSize = static_cast<std::uint16_t>(header_.encodedSize + PackedEntrySize(format_, {}));
    RecomputeCompression(position);
    // The entry that followed the insertion point now has the new key as predecessor.
    if (position < Count()) RecomputeCompression(position + 1);
  }
  return position;
}

void TPage::DeleteEntry(std::uint16_t i) {
  CheckEntry(i);
  // Taken off before erasing, while the entry's packing can still be read.
  if (PacksEntries()) {
    header_.encodedSize = static_cast<std::uint16_t>(header_.encodedSize - PackedEntrySize(format_, EntryPacking(i)));
  }
  EraseEntries(i, 1);
  // The entry that moved into position i now follows entry i-1. Deleting entry 2 of 4 repacks the
  // old entry 3 against entry 1.
  if (PacksEntries() && i <= Count()) RecomputeCompression(i);
}

void TPage::SetEntryKey(std::uint16_t i, std::span<const std::uint8_t> key) {
  CheckEntry(i);
  CheckKey(key);
  std::copy_n(key.begin(), format_.keySize, EntryAt(i));
  if (PacksEntries()) {
    RecomputeCompression(i);
    if (i < Count()) RecomputeCompression(i + 1);
  }
  Changed();
}

// Passing Count()+1 sums every entry; a leaf gives Count().
std::uint32_t TPage::SubtreeTotal() const { return CountBefore(static_cast<std::uint16_t>(Count() + 1)); }

std::uint32_t TPage::CountBefore(std::uint16_t i) const {
  // Leaf example: i=1 gives 0 and i=4 gives 3. Branch example: counts 5, 2 and 7 with i=3 give 7.
  if (IsLeaf()) return i > 0 ? i - 1U : 0;
  if (!KeepsCounts()) return 0;
  std::uint32_t total = 0;
  for (std::uint16_t j = 1; j < i && j <= Count(); ++j) total += EntryCount(j);
  return total;
}

std::size_t TPage::Capacity() const {
  if (!IsLeaf()) return format_.BranchCapacity();
  if (!format_.PacksLeaves()) return format_.PlainLeafCapacity();
  // Divides by the smallest packed entry (head plus pointer), giving an upper bound on entries.
  return format_.EntryAreaSize() / (format_.PackedHeadSize() + kPagePointerSize);
}

bool TPage::IsOverfull() const {
  // Packed leaves overflow by bytes, not by entry count.
  if (PacksEntries()) return header_.encodedSize > format_.EntryAreaSize();
  return Count() > Capacity();
}

void TPage::RecomputeCompression(std::uint16_t i) {
  CheckEntry(i);
  if (!PacksEntries()) return;
  const TKeyPacking old = EntryPacking(i);
  // The first entry packs against an empty key.
  const std::span<const std::uint8_t> previous = i > 1 ? EntryKey(i - 1) : std::span<const std::uint8_t>{};
  const TKeyPacking packing = PackKey(format_, EntryKey(i), previous);
  SetPacking(i, packing);
  // Swaps the entry's old packed size for its new one in the running total.
  header_.encodedSize = static_cast<std::uint16_t>(header_.encodedSize - PackedEntrySize(format_, old) +
                                                   PackedEntrySize(format_, packing));
  Changed();
}

void TPage::RecomputeEncodedSize() {
  // Pages that do not pack end with an encoded size of 0.
  std::size_t encoded = 0;
  if (PacksEntries()) {
    for (std::uint16_t i = 1; i <= Count(); ++i) {
      const TKeyPacking packing =
          PackKey(format_, EntryKey(i), i > 1 ? EntryKey(i - 1) : std::span<const std::uint8_t>{});
      encoded += PackedEntrySize(format_, packing);
      SetPacking(i, packing);
    }
  }
  header_.encodedSize = static_cast<std::uint16_t>(encoded);
  Changed();
}

void TPage::InsertRawEntries(std::uint16_t i, std::span<const std::uint8_t> raw, std::uint16_t count) {
  // Raises the corrupt-buffer error instead of letting the 16-bit count wrap.
  if (std::size_t{Count()} + count > std::numeric_limits<std::uint16_t>::max()) IndexFileOf(*this).RaiseCorruptBuffer();
  // The bytes go in at offset i * stride, that is, after entry i. The encoded size is left to the
  // callers.
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(std::size_t{i} * EntryStride()), raw.begin(),
                  raw.end());
  header_.entryCount = static_cast<std::uint16_t>(Count() + count);
  Changed();
}

std::span<const std::uint8_t> TPage::RawEntries(std::uint16_t first, std::uint16_t count) const {
  // first is 1-based, like every entry number.
  return std::span(entries_).subspan((first - 1U) * EntryStride(), std::size_t{count} * EntryStride());
}

void TPage::EraseEntries(std::uint16_t first, std::uint16_t count) {
  const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>((first - 1U) * EntryStride());
  entries_.erase(begin, begin + static_cast<std::ptrdiff_t>(std::size_t{count} * EntryStride()));
  header_.entryCount = static_cast<std::uint16_t>(Count() - count);
  Changed();
}

// Example: Count 10 and keep 6 make entries 7..10 into right's entries 1..4.
void TPage::MoveTailTo(TPage& right, std::uint16_t keep) {
  if (keep > Count() || right.format_ != format_ || right.IsLeaf() != IsLeaf()) throw std::logic_error("moving index entries between unlike pages");
  const auto moved = static_cast<std::uint16_t>(Count() - keep);
  const std::span<const std::uint8_t> tail = RawEntries(static_cast<std::uint16_t>(keep + 1), moved);
  // The bytes are copied out before either page's vector changes.
  const std::vector<std::uint8_t> raw(tail.begin(), tail.end());
  right.InsertRawEntries(0, raw, moved);
  EraseEntries(static_cast<std::uint16_t>(keep + 1), moved);
  // Both pages are repacked in full, because the entries on each side of the moved boundary have
  // new predecessors.
  RecomputeEncodedSize();
  right.RecomputeEncodedSize();
}

void TPage::MoveHeadTo(TPage& left, std::uint16_t count) {
  if (count > Count() || left.format_ != format_ || left.IsLeaf() != IsLeaf()) throw std::logic_error("moving index entries between unlike pages");
  const std::span<const std::uint8_t> head = RawEntries(1, count);
  const std::vector<std::uint8_t> raw(head.begin(), head.end());
  // Appended after left's last entry.
  left.InsertRawEntries(left.Count(), raw, count);
  EraseEntries(1, count);
  RecomputeEncodedSize();
  left.RecomputeEncodedSize();
}

// Reads the buffer image, not `entries_`, since text pages are never decoded.
std::span<const std::uint8_t> TPage::TextPageData() const { return Content().subspan(kPageHeaderSize); }

void TPage::SetTextPageData(std::span<const std::uint8_t> bytes) {
  const std::span<std::uint8_t> area = MutableContent().subspan(kPageHeaderSize);
  if (bytes.size() > area.size()) IndexFileOf(*this).RaiseCorruptBuffer();
  // Zero-fills whatever the new bytes leave of the area.
  std::fill(std::copy(bytes.begin(), bytes.end(), area.begin()), area.end(), 0);
  Changed();
}

std::string_view TPage::DecodeEntries(std::span<const std::uint8_t> image) {
  // The header comes first, so Count and Type below are those of the image.
  header_ = DecodePageHeader(image);
  entries_.clear();
  if (header_.type > kMaxPageType) return kUnknownType;
  if (Type() == TPageType::ptTextIndex) return {};
  // Entries may only use the format's entry area, not the whole remaining page.
  const std::span<const std::uint8_t> area = image.subspan(kPageHeaderSize, format_.EntryAreaSize());
  const std::size_t count = Count();
  const std::size_t k = format_.keySize;
  if (!PacksEntries()) {
    const std::size_t bytes = count * EntryStride();
    if (bytes > area.size()) return kEntriesOverrun;
    entries_.assign(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(bytes));
    return {};
  }
  // Each key starts as a copy of the previous one, so the decoder receives the predecessor's bytes
  // in the buffer it fills.
  entries_.assign(count * EntryStride(), 0);
  std::size_t offset = 0;
  for (std::uint16_t i = 1; i <= count; ++i) {
    std::uint8_t* entry = EntryAt(i);
    if (i > 1) std::copy_n(EntryAt(i - 1), k, entry);
    TUnpackedEntry unpacked;
    if (!DecodePackedEntry(format_, area.subspan(offset), i == 1, std::span(entry, k), unpacked)) {
      // Running off the area is reported as an overrun; any other decode failure as a malformed
      // entry.
      return offset >= area.size() ? kEntriesOverrun : kMalformedEntry;
    }
    WriteLE<std::uint32_t>(entry + k + kPointerOffsetAfterKey, unpacked.recordNumber);
    SetPacking(i, unpacked.packing);
    offset += unpacked.size;
  }
  // The decoded sizes must add up to the size the header records.
  return offset == header_.encodedSize ? std::string_view{} : kEncodedSizeDiffers;
}

void TPage::EncodeEntries(std::span<std::uint8_t> area) const {
  if (!PacksEntries()) {
    // An overfull page is split before it is written; one that is not has been damaged.
    if (entries_.size() > area.size()) IndexFileOf(*this).RaiseCorruptBuffer();
    std::fill(std::copy(entries_.begin(), entries_.end(), area.begin()), area.end(), 0);
    return;
  }
  // Packed entries are written back to back from offset 0, and the area left after them stays
  // zero.
  std::fill(area.begin(), area.end(), 0);
  const std::size_t k = format_.keySize;
  std::size_t offset = 0;
  for (std::uint16_t i = 1; i <= Count(); ++i) {
    const TKeyPacking packing = EntryPacking(i);
    EncodePackedEntry(format_, std::span(EntryAt(i), k), EntryPointer(i), packing, area.subspan(offset));
    offset += PackedEntrySize(format_, packing);
  }
}

void TPage::LoadFromImage(std::span<const std::uint8_t> image, const TPageFormat& format) {
  // Calls the base TakeSlotBytes directly; clearing `bound_` makes TryBind decode instead of just
  // comparing formats.
  TBuffer::TakeSlotBytes(image);
  bound_ = false;
  if (!TryBind(format).empty()) IndexFileOf(*this).RaiseCorruptBuffer();
}

void TPage::SaveToImage(std::span<std::uint8_t> image) const {
  const std::span<std::uint8_t> area = image.subspan(kPageHeaderSize);
  // Unbound pages and text pages have no decoded entries, so their stored bytes are copied as they
  // are.
  if (bound_ && Type() != TPageType::ptTextIndex) {
    EncodeEntries(area);
  } else {
    const std::span<const std::uint8_t> raw = Content().subspan(kPageHeaderSize);
    std::copy_n(raw.begin(), std::min(raw.size(), area.size()), area.begin());
  }
  // Written last, from `header_`, so the count and encoded size match the entries just encoded.
  EncodePageHeader(header_, image);
}

void TPage::CopyFrom(const TBuffer& other) {
  TBuffer::CopyFrom(other);
  const auto* page = dynamic_cast<const TPage*>(&other);
  if (page == nullptr) {
    // Another kind of buffer: its content is taken as a page image.
    header_ = DecodePageHeader(Content());
    format_ = {};
    bound_ = false;
    entries_.clear();
    return;
  }
  // From another page, the decoded state is taken over along with the bytes.
  header_ = page->header_;
  format_ = page->format_;
  bound_ = page->bound_;
  entries_ = page->entries_;
}

void TPage::Reset(std::uint32_t number) {
  TBuffer::Reset(number);
  header_ = {};
  format_ = {};
  bound_ = false;
  entries_.clear();
}

// Compares encoded images, so two pages count as equal exactly when their written bytes would be
// identical.
bool TPage::Equals(const TBuffer& other) const {
  const auto* page = dynamic_cast<const TPage*>(&other);
  if (page == nullptr || page->Content().size() != Content().size()) return false;
  std::vector<std::uint8_t> mine(Content().size());
  std::vector<std::uint8_t> theirs(Content().size());
  SaveToImage(mine);
  page->SaveToImage(theirs);
  return mine == theirs;
}

// Keeps only the header; `format_` is cleared until a bind supplies one.
void TPage::TakeSlotBytes(std::span<const std::uint8_t> plain) {
  TBuffer::TakeSlotBytes(plain);
  header_ = DecodePageHeader(plain);
  format_ = {};
  bound_ = false;
  entries_.clear();
}

void TPage::MakeSlotBytes(std::span<std::uint8_t> plain) const { SaveToImage(plain); }

}  // namespace kura
