/*
 * Caches a table file's fixed-size slots in buffers. GetBuffer hands out a pinned buffer: it
 * appends the slot after the last one, or returns a cached buffer, or on a miss reads a read-ahead
 * window with one disk read (ReadMissing, WindowCount, ReadWindow, ReadSlotsFromDisk). Buffers
 * come from TakeFreeBuffer, which reuses the least recent clean unpinned buffer, flushes first
 * when none is free, or grows the directory. FlushDirty writes dirty buffers through WriteRun, one
 * write per run of consecutive slots. Preload and ScanSlots group wanted numbers with
 * ScanWindowEnd; ScanSlots reads into its own scratch and caches nothing. readWindow_ marks a read
 * in progress, and detached_ keeps dropped pinned buffers alive until their release.
 */
#include "engine/storage/cache/buffered_file.h"

#include <algorithm>
#include <utility>

#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

// Holds the shared file's I/O lock across a seek and the transfer after it.
class TIOScope {
 public:
  // The constructor enters the lock and the destructor leaves it, so an exception thrown by the
  // seek or the transfer still leaves the lock. Copying is deleted so the lock is left exactly
  // once.
  explicit TIOScope(TEngineFile& file) : file_(file) { file_.EnterIO(); }
  ~TIOScope() { file_.LeaveIO(); }
  TIOScope(const TIOScope&) = delete;
  TIOScope& operator=(const TIOScope&) = delete;

 private:
  TEngineFile& file_;
};

}  // namespace

// The area is replaced only when a larger size is asked for; a smaller request reuses it, and the
// span covers just its first `size` bytes. A replacement makes spans taken earlier from this
// scratch invalid.
std::span<std::uint8_t> TScratch::Take(std::size_t size) {
  if (size > size_) {
    bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    size_ = size;
  }
  return {bytes_.get(), size};
}

TBufferedFile::TBufferedFile(TBufferedFileOwner& owner)
    : TEngineFile(owner.Engine().FileRegistry(), owner.Engine().Errors(), owner.Engine().CompressionHooks()),
      owner_(owner) {}

TBufferedFile::~TBufferedFile() = default;

std::string TBufferedFile::GetFileName() const { return owner_.TableName(); }

// ResetStatistics also recomputes capacity and read-ahead limit through SizeCache.
void TBufferedFile::Open() {
  TEngineFile::Open();
  ResetStatistics();
}

void TBufferedFile::Create() {
  TEngineFile::Create();
  ResetStatistics();
}

// DropAll moves pinned buffers to detached_, so holders' pointers outlive the close; dirty buffers
// are discarded, not written.
void TBufferedFile::Close() {
  DropAll();
  TEngineFile::Close();
}

TBufferLookup TBufferedFile::GetBuffer(std::uint32_t number, TReadAhead readAhead) {
  // Counted before any check, so a request that raises is counted too.
  ++statistics_.requests;
  // A file whose header gives no slot size has no slots to hand out either.
  if (number == 0 || SlotSize() == 0) RaiseCorruptBuffer();
  // Compared in 64 bits so SlotCount() + 1 cannot wrap. Example: with 20 slots, 21 appends; 22 is
  // not cached, so it goes to ReadMissing, which raises because 22 > 20.
  TBuffer* buffer = std::uint64_t{number} == std::uint64_t{SlotCount()} + 1 ? &AppendSlot(number)
                                                                             : directory_.Find(number);
  // ReadMissing returns its buffer already pinned and touched, so it skips the steps below.
  if (buffer == nullptr) return ReadMissing(number, readAhead);
  // Pinned before it counts as used, so it leaves the droppable list without moving in it first.
  buffer->AddPin();
  directory_.Touch(*buffer);
  return {buffer, true};
}

// Once the last pin goes, a buffer dropped while pinned is destroyed by erasing it from detached_;
// `buffer` must not be used after this call. A cached buffer stays in the directory.
void TBufferedFile::ReleaseBuffer(TBuffer& buffer) noexcept {
  buffer.DropPin();
  if (!buffer.Pinned() && !detached_.empty()) {
    std::erase_if(detached_, [&buffer](const std::unique_ptr<TBuffer>& held) { return held.get() == &buffer; });
  }
}

// Only numbers inside the file that are not cached are collected, at most readAheadLimit_ of them;
// sorting and removing duplicates gives ScanWindowEnd ascending input and lets ReadWindow
// binary-search `only`. Example with a limit of 8: {2,4,5,7,19} gives windows 2..7 and 19, two
// reads; slots 3 and 6 are read but neither cached nor counted.
std::uint32_t TBufferedFile::Preload(std::span<const std::uint32_t> numbers) {
  std::vector<std::uint32_t> missing;
  for (const std::uint32_t number : numbers) {
    if (missing.size() == readAheadLimit_) break;
    if (number != 0 && number <= SlotCount() && directory_.Find(number) == nullptr) missing.push_back(number);
  }
  std::ranges::sort(missing);
  // std::unique rather than std::ranges::unique, whose subrange clang 14 cannot compile
  // with libstdc++ 12 (the fuzzing build).
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  std::uint32_t read = 0;
  for (std::size_t at = 0; at < missing.size();) {
    const std::size_t windowEnd = ScanWindowEnd(missing, at);
    // Checked before each window; when the table changed, the owner has dropped the caches and the
    // windows left are not read, so `read` counts only what was read before.
    if (!owner_.StrictChangeDetection() && owner_.CheckTableChanged()) break;
    const std::span<const std::uint32_t> wanted = std::span(missing).subspan(at, windowEnd - at);
    const std::uint32_t first = wanted.front();
    // ReadWindow pins the window's first slot; Preload keeps no buffer, so it releases that pin at
    // once.
    ReleaseBuffer(ReadWindow(first, wanted.back() - first + 1, first, wanted));
    read += static_cast<std::uint32_t>(wanted.size());
    at = windowEnd;
  }
  return read;
}

// The window always takes numbers[at]. It adds the next number while that number lies inside the
// file, the span first..number stays within readAheadLimit_, and the unwanted slots in it stay
// within eight per wanted one. Example with a limit of 8: first 3, next 20 gives span 18 and 2
// wanted; 16 unwanted slots pass the gap test, but the span is past the limit, so the window ends.
std::size_t TBufferedFile::ScanWindowEnd(std::span<const std::uint32_t> numbers, std::size_t at) const {
  // Reading a few more slots with one request costs less than a request of its own for
  // each wanted one: the bytes come from the same pages of the file.
  constexpr std::uint64_t kMaxGapSlotsPerWanted = 8;
  const std::uint32_t first = numbers[at];
  std::size_t end = at + 1;
  for (; end < numbers.size(); ++end) {
    const std::uint64_t span = std::uint64_t{numbers[end]} - first + 1;
    const std::uint64_t wanted = end - at + 1;
    if (numbers[end] > SlotCount() || span > readAheadLimit_ || span - wanted > kMaxGapSlotsPerWanted * wanted) break;
  }
  return end;
}

// Numbers are visited in the given order. A window read is used only for numbers that are neither
// outside the file nor cached. Example: {1,3,4,6,15,23} in a file of 20 slots, with 4 cached,
// reads 1..6 once (4 comes from the cache), reads 15 alone, and gives 23 empty bytes.
bool TBufferedFile::ScanSlots(std::span<const std::uint32_t> numbers, const TSlotVisitor& visit) {
  const std::size_t slotSize = SlotSize();
  for (std::size_t at = 0; at < numbers.size();) {
    const std::uint32_t number = numbers[at];
    if (number == 0 || number > SlotCount()) {
      visit(number, {});
      ++at;
      continue;
    }
    if (const TBuffer* cached = directory_.Find(number)) {
      visit(number, cached->Content());
      ++at;
      continue;
    }
    const std::size_t windowEnd = ScanWindowEnd(numbers, at);
    // False means the owner dropped the caches; numbers not yet visited are not visited.
    if (!owner_.StrictChangeDetection() && owner_.CheckTableChanged()) return false;
    // ScanWindowEnd admits only numbers inside the file, so the window ends at its last admitted
    // number.
    const std::span<std::uint8_t> window = ReadPlainSlots(number, numbers[windowEnd - 1] - number + 1);
    for (; at < windowEnd; ++at) {
      const std::uint32_t slot = numbers[at];
      // A slot cached meanwhile (or held dirty) is newer than the disk.
      const TBuffer* cached = directory_.Find(slot);
      // Slot bytes lie at (slot - number) x slotSize in the window; 4 in a window from 1 starts at
      // 3 x slotSize. The bytes live in scanScratch_ and are valid only during the call.
      visit(slot, cached != nullptr ? cached->Content() : window.subspan((slot - number) * slotSize, slotSize));
    }
  }
  return true;
}

std::span<std::uint8_t> TBufferedFile::ReadPlainSlots(std::uint32_t first, std::uint32_t count) {
  const std::size_t slotSize = SlotSize();
  const std::span<std::uint8_t> window = scanScratch_.Take(std::size_t{count} * slotSize);
  const std::uint32_t wholeSlots = ReadSlotsFromDisk(first, count, window);
  // Zeroing starts at the first slot not read whole, so a partly read slot is zeroed too; only
  // whole slots are deciphered.
  std::fill(window.begin() + static_cast<std::ptrdiff_t>(std::size_t{wholeSlots} * slotSize), window.end(), 0);
  for (std::uint32_t i = 0; i < wholeSlots; ++i) Cipher().DecipherBuffer(window.subspan(i * slotSize, slotSize));
  return window;
}

std::uint32_t TBufferedFile::ReadSlotsFromDisk(std::uint32_t first, std::uint32_t count, std::span<std::uint8_t> into) {
  const std::size_t slotSize = SlotSize();
  std::int64_t bytesRead = 0;
  {
    const TIOScope io(*this);
    // 1ULL makes the offset a 64-bit product. Example: header 512, slot size 100, first 3 gives
    // 512 + 2 x 100 = 712.
    SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(HeaderBytes() + (first - 1ULL) * slotSize));
    bytesRead = ReadBuffer(into, true);
  }
  ++statistics_.reads;
  statistics_.bytesRead += static_cast<std::uint32_t>(bytesRead);
  // A slot read only in part does not count as read.
  const auto wholeSlots = static_cast<std::uint32_t>(static_cast<std::uint64_t>(bytesRead) / slotSize);
  // The missing slots run from the first one not read whole to the window's last.
  if (wholeSlots < count && !ShortReadAcceptable(first + wholeSlots, first + count - 1)) RaiseFileError(kErrReadError);
  return wholeSlots;
}

TBuffer& TBufferedFile::AppendSlot(std::uint32_t number) {
  // Raises before anything changes, so a full table keeps its slot count.
  CheckRoomForSlot();
  // A cached slot past the end means the cache and the header disagree.
  if (directory_.Find(number) != nullptr) RaiseCorruptBuffer();
  // The buffer is taken before the header counts the slot, so a failure while taking it leaves the
  // count where it was.
  TBuffer& buffer = TakeFreeBuffer(number);
  CountAppendedSlot();
  return buffer;
}

TBufferLookup TBufferedFile::ReadMissing(std::uint32_t number, TReadAhead readAhead) {
  // On a changed table the owner has dropped the caches; the empty result has ok false and no
  // buffer.
  if (!owner_.StrictChangeDetection() && owner_.CheckTableChanged()) return {};
  if (number > SlotCount()) RaiseCorruptBuffer();
  const std::uint32_t count = WindowCount(number, readAhead);
  // WindowCount caps a backward count at `number`, so first never drops below 1. Example: 12
  // backward with 4 gives 9..12.
  const std::uint32_t first = readAhead.direction == TReadDirection::rdBackward ? number - count + 1 : number;
  TBuffer& buffer = ReadWindow(first, count, number);
  // Each buffer of the window was cached as most recent; touching the requested one puts it ahead
  // of its neighbours.
  directory_.Touch(buffer);
  return {&buffer, true};
}

std::uint32_t TBufferedFile::WindowCount(std::uint32_t number, TReadAhead readAhead) const {
  if (readAhead.direction == TReadDirection::rdNone) return 1;
  // The window stays inside the file: forward up to the last slot, backward down to slot 1.
  const std::uint32_t room = readAhead.direction == TReadDirection::rdForward ? SlotCount() - number + 1 : number;
  // At least 1, so a cursor count of 0 still reads the requested slot. Example: 18 forward with 8
  // in 20 slots leaves room for 3, reading 18..20.
  return std::max<std::uint32_t>(1, std::min({readAhead.count, readAheadLimit_, room}));
}

TBuffer& TBufferedFile::ReadWindow(std::uint32_t first, std::uint32_t count, std::uint32_t number,
                                   std::span<const std::uint32_t> only) {
  const std::size_t slotSize = SlotSize();
  const std::span<std::uint8_t> scratch = readScratch_.Take(std::size_t{count} * slotSize);
  // Set before any buffer is taken, so a flush started by an eviction for this window does not
  // write its slots. TWindowEnd clears it on return and on a throw.
  readWindow_ = {first, count};
  struct TWindowEnd {
    TReadWindow& window;
    ~TWindowEnd() { window = {}; }
  } windowEnd{readWindow_};

  const std::uint32_t wholeSlots = ReadSlotsFromDisk(first, count, scratch);

  TBuffer* requested = nullptr;
  try {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t slot = first + i;
      // With `only`, unlisted slots of the window are read but skipped; `only` must be sorted and
      // contain `number`, or no buffer is returned.
      if (!only.empty() && !std::ranges::binary_search(only, slot)) continue;
      const std::span<std::uint8_t> bytes = scratch.subspan(i * slotSize, slotSize);
      const bool onDisk = i < wholeSlots;
      TBuffer* buffer = directory_.Find(slot);
      if (buffer == nullptr) {
        // A slot beyond the end of the file stays zero: it was appended in the cache only.
        buffer = &TakeFreeBuffer(slot);
        if (onDisk) buffer->LoadFromDisk(bytes);
      } else if (onDisk && !buffer->Dirty() && !buffer->Pinned()) {
        buffer->LoadFromDisk(bytes);
      }
      if (slot == number) {
        // Pinned at once, so that making room for the rest of the window cannot evict it.
        buffer->AddPin();
        requested = buffer;
      }
    }
  } catch (...) {
    // A throw from a later slot's buffer or load must not leave the requested buffer pinned.
    // Buffers already taken for other slots stay cached.
    if (requested != nullptr) ReleaseBuffer(*requested);
    throw;
  }
  return *requested;
}

// Accepted when each missing slot is cached, since the caller then keeps the cache's content, or
// when the table is exclusive or in a transaction with unsaved changes, where appended slots may
// not be written yet. A shared table without such changes gets the read error.
bool TBufferedFile::ShortReadAcceptable(std::uint32_t firstMissing, std::uint32_t last) const {
  bool missingCached = true;
  for (std::uint32_t slot = firstMissing; slot <= last && missingCached; ++slot) {
    missingCached = directory_.Find(slot) != nullptr;
  }
  return missingCached || ((owner_.Exclusive() || owner_.InTransaction()) && HasUnsavedChanges());
}

bool TBufferedFile::HasUnsavedChanges() const {
  return HeaderChanged() || directory_.AnyDirty();
}

// Inside a transaction nothing is flushed, so when nothing can be evicted the cache grows by
// GrowthStep. Outside one, the non-strict flush skips dirty pinned buffers and then looks for a
// victim again. A reused buffer is Reset to its new number before it is inserted.
TBuffer& TBufferedFile::TakeFreeBuffer(std::uint32_t number) {
  std::unique_ptr<TBuffer> buffer;
  if (directory_.Size() < directory_.Capacity()) {
    buffer = NewBuffer();
  } else {
    TBuffer* victim = directory_.FindVictim();
    if (victim == nullptr && !owner_.InTransaction()) {
      FlushDirty(false);
      victim = directory_.FindVictim();
    }
    if (victim != nullptr) {
      buffer = directory_.Remove(*victim);
    } else {
      directory_.SetCapacity(directory_.Capacity() + GrowthStep());
      buffer = NewBuffer();
    }
  }
  buffer->Reset(number);
  return directory_.Insert(std::move(buffer));
}

bool TBufferedFile::FlushDirty(bool strict) {
  // Runs are found among neighbouring entries of this list. Dirty slots 9, 5, 7, 6 give two
  // writes, 5..7 and 9.
  std::vector<TBuffer*> dirty = directory_.DirtyBuffers();
  std::erase_if(dirty, [this](const TBuffer* buffer) { return readWindow_.Contains(buffer->Number()); });
  // The strict check runs before any write, so a strict flush with a dirty pinned buffer writes
  // nothing.
  if (strict && std::ranges::any_of(dirty, &TBuffer::Pinned)) RaiseCorruptBuffer();
  std::erase_if(dirty, [](const TBuffer* buffer) { return buffer->Pinned(); });
  // Only completed writes make buffers clean; a failed one leaves its changes cached.
  std::vector<TBuffer*> written;
  written.reserve(dirty.size());
  try {
    auto runStart = dirty.begin();
    while (runStart != dirty.end()) {
      auto runEnd = runStart + 1;
      while (runEnd != dirty.end() && (*runEnd)->Number() == (*(runEnd - 1))->Number() + 1) ++runEnd;
      WriteRun(std::span<TBuffer* const>(runStart, runEnd));
      written.insert(written.end(), runStart, runEnd);
      runStart = runEnd;
    }
  } catch (...) {
    // Runs written before the failure become clean; the failing run and those after it stay dirty.
    directory_.MarkClean(std::move(written));
    throw;
  }
  directory_.MarkClean(std::move(written));
  // Whether there was anything to write; a failure raises instead of returning.
  return !dirty.empty();
}

// SaveToDisk fills each slot's place in the write scratch. The run's single WriteAt marks the
// table modified once.
void TBufferedFile::WriteRun(std::span<TBuffer* const> run) {
  const std::size_t slotSize = SlotSize();
  const std::span<std::uint8_t> scratch = writeScratch_.Take(run.size() * slotSize);
  for (std::size_t i = 0; i < run.size(); ++i) run[i]->SaveToDisk(scratch.subspan(i * slotSize, slotSize));
  WriteAt(HeaderBytes() + (run.front()->Number() - 1ULL) * slotSize, scratch);
  ++statistics_.writes;
}

void TBufferedFile::DropAll() {
  // TakeAll empties the directory; unpinned buffers are destroyed as the loop moves on.
  for (auto& buffer : directory_.TakeAll()) {
    if (buffer->Pinned()) detached_.push_back(std::move(buffer));
  }
}

void TBufferedFile::ShrinkToLimit() {
  const std::size_t limit = BudgetCapacity();
  directory_.EvictCleanDownTo(limit);
  // Pinned or dirty buffers cannot be evicted, so capacity never falls below what stays cached.
  // Example: budget 1 with one pinned and one dirty buffer gives capacity 2.
  directory_.SetCapacity(std::max(directory_.Size(), limit));
}

void TBufferedFile::ResetStatistics() {
  statistics_ = {};
  SizeCache();
}

void TBufferedFile::SizeCache() {
  const std::size_t capacity = BudgetCapacity();
  // The read-ahead limit follows the budget's capacity, not a capacity raised by buffers already
  // cached.
  directory_.SetCapacity(std::max(directory_.Size(), capacity));
  readAheadLimit_ = ReadAheadLimitFor(static_cast<std::uint32_t>(capacity));
}

std::size_t TBufferedFile::BudgetCapacity() const {
  const TBufferBudget budget = Budget();
  const std::uint64_t charged = std::uint64_t{ContentSize()} + budget.overhead;
  // Each buffer is charged its content plus overhead. A content size of 0 uses the count budget
  // alone. Example: size 10 x charged + charged - 1 with count 8192 gives 10.
  const std::uint64_t bySize = ContentSize() == 0 ? budget.count : budget.size / charged;
  // At least 1, so a size budget of 0 still leaves one buffer.
  return static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(bySize, budget.count)));
}

std::uint64_t TBufferedFile::DataSize() const { return HeaderBytes() + std::uint64_t{SlotCount()} * SlotSize(); }

bool TBufferedFile::WriteChangedDescriptors() { return false; }

void TBufferedFile::TruncateToHeader() {
  // Dropping first means no buffer of the old slots survives to be written after the cut.
  DropAll();
  WriteAt(HeaderBytes(), {});
  if (owner_.ForceBufferFlush()) FlushToDisk();
  ResetHeaderToEmpty();
  MarkHeaderChanged();
  // With the cache empty, ShrinkToLimit returns the capacity to the budget.
  ShrinkToLimit();
}

void TBufferedFile::CutAfterSlot(std::uint32_t slots) {
  DropAll();
  // Only data from slot `slots` + 1 onwards is cut; the header is left as it is.
  WriteAt(HeaderBytes() + std::uint64_t{slots} * SlotSize(), {});
  if (owner_.ForceBufferFlush()) FlushToDisk();
}

void TBufferedFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> bytes) {
  const TIOScope io(*this);
  SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(position));
  ReadBuffer(bytes);
}

void TBufferedFile::WriteAt(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  {
    const TIOScope io(*this);
    SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(position));
    WriteBuffer(bytes);
  }
  // A failed write raises before this line, so only completed writes mark the table modified.
  owner_.MarkModified();
}

void TBufferedFile::RaiseCorruptBuffer() const { RaiseFileError(CorruptBufferError()); }

void TBufferedFile::RaiseTableFull() const { RaiseFileError(kErrTableFull); }

}  // namespace kura
