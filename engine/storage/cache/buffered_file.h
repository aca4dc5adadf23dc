#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/cache/buffer.h"
#include "engine/storage/cache/buffer_directory.h"
#include "engine/storage/cache/buffered_file_owner.h"
#include "engine/storage/files/engine_file.h"

namespace kura {

enum class TReadDirection : std::uint8_t { rdNone = 0, rdForward = 1, rdBackward = 2 };

// What a cursor would like read along with a missing buffer.
struct TReadAhead {
  TReadDirection direction = TReadDirection::rdNone;
  // Slots wanted, the requested one included; the file's read-ahead limit caps it.
  std::uint32_t count = 1;
};

struct TBufferLookup {
  // Pinned for the caller, who releases it; null when !ok.
  TBuffer* buffer = nullptr;
  // False: the table changed on disk while the buffer was missing, its caches were
  // dropped, and the caller must restart its operation.
  bool ok = false;
};

// Counted since the file was opened or the statistics were reset.
struct TBufferStatistics {
  std::uint32_t requests = 0;
  // Read calls (one per window) and their bytes.
  std::uint32_t reads = 0;
  std::uint32_t bytesRead = 0;
  // Write calls of buffers (one per run of consecutive slots).
  std::uint32_t writes = 0;
};

// A cache's budget from the engine settings, and what each buffer is charged beyond its content.
struct TBufferBudget {
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  std::uint32_t overhead = 0;
};

// A table file with a cache of fixed-size slots after its header: slot n lies at
// HeaderBytes() + (n - 1) x SlotSize(). Cached buffers hold plain content; slots on disk
// pass through the table's cipher. Consecutive slots are read with one read (read-ahead in
// the cursor's direction) and consecutive dirty slots written with one write.
//
// A kind (data, BLOB, index file) supplies its buffer objects, sizes, header operations,
// budget and limits through the protected virtual operations. A buffered file belongs to
// one table of one session and is used by that session's thread only.
// A byte area that grows to the largest size asked for and keeps it; its bytes are not
// initialised.
class TScratch {
 public:
  std::span<std::uint8_t> Take(std::size_t size);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

class TBufferedFile : public TEngineFile {
 public:
  explicit TBufferedFile(TBufferedFileOwner& owner);
  ~TBufferedFile() override;

  // Errors of table files name the table.
  std::string GetFileName() const override;
  // Opening and creating reset the statistics and size the cache; closing drops every
  // buffer without writing (the table flushes first).
  void Open() override;
  void Create() override;
  void Close() override;

  // The buffer of slot `number`, pinned. 0 is the corrupt-buffer error; SlotCount() + 1
  // appends a new (zeroed, clean) slot after the full-table check (9479). A missing slot is
  // read from disk with the read-ahead window; before that the table's change counter is
  // checked (unless the session checks strictly), and a changed table gives ok = false.
  TBufferLookup GetBuffer(std::uint32_t number, TReadAhead readAhead = {});
  // Removes one pin (never below 0).
  void ReleaseBuffer(TBuffer& buffer) noexcept;
  // Reads into the cache those of the slots `numbers` that it lacks (numbers outside the
  // file are passed over), at most ReadAheadLimit() slots, close ones with one request
  // (ScanWindowEnd); each read first checks for changes as GetBuffer does, and a changed
  // table ends the preload. Returns the number of slots read.
  std::uint32_t Preload(std::span<const std::uint32_t> numbers);
  // Hands `visit` the plain bytes of each slot of `numbers` (ascending): a cached slot's
  // content, else the slot deciphered from a window read straight from the file, which the
  // cache does not keep, so a scan that reads many slots once neither pays for caching them
  // nor pushes out what the cache holds. A number outside the file gets empty bytes.
  // Each read first checks for changes as GetBuffer does; a changed table ends the scan
  // with false. `visit` must not read this file.
  using TSlotVisitor = std::function<void(std::uint32_t number, std::span<const std::uint8_t> bytes)>;
  bool ScanSlots(std::span<const std::uint32_t> numbers, const TSlotVisitor& visit);

  // Writes every dirty, unpinned buffer, one write per run of consecutive slots, and
  // returns whether anything was written. A dirty pinned buffer is skipped, or raises the
  // corrupt-buffer error when `strict`.
  bool FlushDirty(bool strict);
  // Forgets every buffer without writing. Pinned buffers stay valid for their holders
  // until released, but are no longer cached.
  void DropAll();
  // Evicts clean unpinned buffers from the tail down to the budget's capacity.
  void ShrinkToLimit();
  // Zeroes the statistics and sizes the cache (capacity and read-ahead limit).
  void ResetStatistics();

  const TBufferStatistics& Statistics() const noexcept { return statistics_; }
  std::size_t Capacity() const noexcept { return directory_.Capacity(); }
  std::size_t CachedBuffers() const noexcept { return directory_.Size(); }
  std::uint32_t ReadAheadLimit() const noexcept { return readAheadLimit_; }
  // The cached buffer of `number` or null; neither pins nor reads.
  TBuffer* CachedBuffer(std::uint32_t number) const { return directory_.Find(number); }

  // Bytes before slot 1, bytes per slot on disk, content bytes per buffer, slots in the file.
  virtual std::uint64_t HeaderBytes() const = 0;
  virtual std::uint32_t SlotSize() const = 0;
  virtual std::uint32_t ContentSize() const = 0;
  virtual std::uint32_t SlotCount() const = 0;
  // Header size + slots x slot size.
  std::uint64_t DataSize() const;

  // Reads the header (with the checks of every open) and returns whether its change
  // counter differs from the one held before.
  virtual bool ReadHeader() = 0;
  // Moves the change counter on, writes the header and clears the header-changed marker.
  virtual void WriteHeader() = 0;
  // Moves the change counter on and sets the header-changed marker, writing nothing.
  virtual void MarkHeaderChanged() = 0;
  virtual bool HeaderChanged() const = 0;
  // Writes the kind's descriptors when they changed; returns whether it wrote.
  virtual bool WriteChangedDescriptors();
  // Empties the file: truncated to its header (flushed to disk under ForceBufferFlush),
  // header counters reset and marked changed, cache dropped and shrunk.
  void TruncateToHeader();
  // Cuts the file after slot `slots`: what an interrupted append left beyond the slots
  // the header counts. Drops the cache; the header is the caller's.
  void CutAfterSlot(std::uint32_t slots);

  TBufferedFileOwner& Owner() const noexcept { return owner_; }
  const TTableCipher& Cipher() const { return owner_.Cipher(); }
  // 8962, 8963 or 8965 naming the table.
  [[noreturn]] void RaiseCorruptBuffer() const;

 protected:
  virtual std::unique_ptr<TBuffer> NewBuffer() = 0;
  virtual TBufferBudget Budget() const = 0;
  // Buffers added at once when every buffer is dirty or pinned and none may be written.
  virtual std::uint32_t GrowthStep() const = 0;
  virtual std::uint32_t ReadAheadLimitFor(std::uint32_t capacity) const = 0;
  virtual std::uint16_t CorruptBufferError() const = 0;
  // Raises 9479 when the table cannot take another slot.
  virtual void CheckRoomForSlot() const = 0;
  // Counts a slot appended in the cache: the header's slot count moves on, marked changed.
  virtual void CountAppendedSlot() = 0;
  // The header as emptying leaves it (counters restarted), not yet marked changed.
  virtual void ResetHeaderToEmpty() = 0;

  // Recomputes capacity and read-ahead limit; kinds call it when their slot size changes.
  void SizeCache();
  // Transfers at a file position under the I/O lock; a short read raises 9217, a write
  // marks the table modified.
  void ReadAt(std::uint64_t position, std::span<std::uint8_t> bytes);
  void WriteAt(std::uint64_t position, std::span<const std::uint8_t> bytes);
  // The table's 9479.
  [[noreturn]] void RaiseTableFull() const;

 private:
  // The slots of a read in progress; flushing leaves them alone.
  struct TReadWindow {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool Contains(std::uint32_t number) const noexcept { return number >= first && number - first < count; }
  };

  TBuffer& AppendSlot(std::uint32_t number);
  TBufferLookup ReadMissing(std::uint32_t number, TReadAhead readAhead);
  std::uint32_t WindowCount(std::uint32_t number, TReadAhead readAhead) const;
  // Reads `count` slots from `first` with one call and caches those not held dirty or
  // pinned (with `only`, sorted, just those of them); returns the buffer of `number`,
  // already pinned.
  TBuffer& ReadWindow(std::uint32_t first, std::uint32_t count, std::uint32_t number,
                      std::span<const std::uint32_t> only = {});
  // Reads `count` slots from `first` into `into` (count slots long) with one call, as
  // stored; a short read is the read error unless the missing slots cannot be on disk yet.
  // Returns the slots read whole.
  std::uint32_t ReadSlotsFromDisk(std::uint32_t first, std::uint32_t count, std::span<std::uint8_t> into);
  // Reads `count` slots from `first` into the scan scratch with one call, deciphered;
  // slots the file does not hold yet (appended in the cache only) are zero.
  std::span<std::uint8_t> ReadPlainSlots(std::uint32_t first, std::uint32_t count);
  // Where a window that starts at numbers[at] (ascending) ends: it takes the following
  // numbers while it stays within ReadAheadLimit() slots and holds at most eight unwanted
  // slots for each wanted one.
  std::size_t ScanWindowEnd(std::span<const std::uint32_t> numbers, std::size_t at) const;
  bool ShortReadAcceptable(std::uint32_t firstMissing, std::uint32_t last) const;
  bool HasUnsavedChanges() const;
  // A buffer object for `number`, cached as the most recent: a new one while below
  // capacity, else the least recent clean unpinned one (flushing first when none is clean
  // and the table is not in a transaction), else a new one after growing the capacity.
  TBuffer& TakeFreeBuffer(std::uint32_t number);
  // Writes consecutive dirty buffers with one write; they stay dirty.
  void WriteRun(std::span<TBuffer* const> run);
  std::size_t BudgetCapacity() const;

  TBufferedFileOwner& owner_;
  TBufferDirectory directory_;
  // Dropped while pinned: kept alive until their last pin is released.
  std::vector<std::unique_ptr<TBuffer>> detached_;
  TReadWindow readWindow_;
  TBufferStatistics statistics_;
  // Slot bytes on their way from and to the disk, kept between transfers (a read window's
  // buffers may be taken by a flush, so reads and writes have one each).
  TScratch readScratch_;
  TScratch writeScratch_;
  TScratch scanScratch_;
  std::uint32_t readAheadLimit_ = 1;
};

}  // namespace kura
