/*
 * Tests the buffered file through a TDataFile of kSlots records in memory, owned by a TFakeTable
 * whose flags (transaction, exclusive, strict change detection, cipher, limits) the tests set and
 * whose counters (modified marks, change checks) they read. SlotPattern gives a slot's expected
 * bytes, optionally changed by a value; Rewrite changes a slot in the cache and leaves it dirty;
 * SlotOnDisk reads the stored bytes. The tests cover read-ahead windows, preload, scans, flush
 * runs, eviction, growth and shrinking, appends and full tables, change detection, encryption,
 * short reads, truncation and the header round trip. Results are checked through Statistics(),
 * CachedNumbers() and the disk contents.
 */
#include "engine/storage/cache/buffered_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/cache/buffered_file_test_support.h"
#include "engine/storage/cache/data_file.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using buffer_test::CreateDataFile;
using buffer_test::kTestRecordSize;
using buffer_test::Rewrite;
using buffer_test::SlotOnDisk;
using buffer_test::SlotPattern;
using buffer_test::TFakeTable;
using storage_test::EngineCodeOf;

// Slot kSlots + 1 is the one GetBuffer appends.
constexpr std::uint32_t kSlots = 20;

// A data file of kSlots records in memory, with a cache of `capacity` records.
class DataCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(16); }

  // The budget is set before the file is created. A later SetCapacity takes effect only at the
  // next ShrinkToLimit or ResetStatistics, which read the budget again.
  void Build(std::uint32_t capacity) {
    SetCapacity(capacity);
    CreateDataFile(file_, kSlots);
    table_.Attach(&file_);
  }
  // Budgets the data cache for exactly `capacity` records.
  void SetCapacity(std::uint32_t capacity) {
    // Budgeted by size only: BudgetCapacity divides by the same charge per buffer and gets
    // `capacity`, provided the count budget is not smaller. Example: 4 x (record + overhead) gives
    // 4.
    engine_.SetMaxTableDataBufferSize(capacity * (kTestRecordSize + TDataFile::kBufferOverhead));
  }

  // Reads `number` and releases it again; returns its content.
  std::vector<std::uint8_t> Fetch(std::uint32_t number, TReadAhead readAhead = {}) {
    const TBufferLookup lookup = file_.GetBuffer(number, readAhead);
    EXPECT_TRUE(lookup.ok);
    // The content is copied while the pin is held; TBufferPin releases it when Fetch returns, so
    // Fetch leaves no pin behind.
    const TBufferPin pin(lookup.buffer);
    return {pin->Content().begin(), pin->Content().end()};
  }

  std::vector<std::uint32_t> CachedNumbers() const {
    std::vector<std::uint32_t> numbers;
    // Goes one past kSlots, so an appended slot shows up too.
    for (std::uint32_t slot = 1; slot <= kSlots + 1; ++slot) {
      if (file_.CachedBuffer(slot) != nullptr) numbers.push_back(slot);
    }
    return numbers;
  }

  TEngineServices engine_;
  TFakeTable table_{engine_};
  TDataFile file_{table_};
};

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

TEST_F(DataCacheTest, ReadsAWindowOfConsecutiveSlotsWithOneRead) {
  // Forward from slot 1 with 8 reads slots 1..8 in one read of 8 records.
  EXPECT_EQ(Fetch(1, {TReadDirection::rdForward, 8}), SlotPattern(1, kTestRecordSize));
  EXPECT_EQ(file_.Statistics().reads, 1u);
  EXPECT_EQ(file_.Statistics().bytesRead, 8 * kTestRecordSize);
  // Slots 2..8 are cache hits: requests rise to 8, reads stay at 1.
  for (std::uint32_t slot = 2; slot <= 8; ++slot) EXPECT_EQ(Fetch(slot), SlotPattern(slot, kTestRecordSize));
  EXPECT_EQ(file_.Statistics().reads, 1u);
  EXPECT_EQ(file_.Statistics().requests, 8u);
  // Slot 9 lies outside the first window, so it takes a second read.
  Fetch(9);
  EXPECT_EQ(file_.Statistics().reads, 2u);
}

TEST_F(DataCacheTest, ReadAheadWindowStaysInsideTheFileAndItsLimit) {
  struct TCase {
    std::uint32_t number;
    TReadAhead readAhead;
    std::uint32_t first;
    std::uint32_t last;
  };
  // A cache of 16 records reads ahead at most 8.
  const TCase cases[] = {
      {3, {TReadDirection::rdBackward, 8}, 1, 3},   // never before slot 1
      {1, {TReadDirection::rdBackward, 8}, 1, 1},
      {12, {TReadDirection::rdBackward, 4}, 9, 12},
      {18, {TReadDirection::rdForward, 8}, 18, 20},  // never past the last slot
      {5, {TReadDirection::rdForward, 30}, 5, 12},   // the limit caps the cursor's count
      {5, {TReadDirection::rdNone, 8}, 5, 5},
  };
  // Cases traced through WindowCount: 12 backward 4 gives min(4, 8, 12) = 4, so 9..12; 18 forward
  // 8 has room 20 - 18 + 1 = 3, so 18..20; 5 forward 30 is cut to the limit 8, so 5..12.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.number);
    // Emptying the cache and the statistics lets each case count exactly its own read.
    file_.DropAll();
    file_.ResetStatistics();
    EXPECT_EQ(Fetch(c.number, c.readAhead), SlotPattern(c.number, kTestRecordSize));
    EXPECT_EQ(CachedNumbers(), Range(c.first, c.last));
    EXPECT_EQ(file_.Statistics().reads, 1u);
    EXPECT_EQ(file_.Statistics().bytesRead, (c.last - c.first + 1) * kTestRecordSize);
    for (std::uint32_t slot = c.first; slot <= c.last; ++slot) {
      // The first byte checks that each slot got its own part of the shared read.
      EXPECT_EQ(file_.CachedBuffer(slot)->Content().front(), SlotPattern(slot, 1).front());
    }
  }
}

// Slots close together come with one read, but only the ones asked for enter the cache.
TEST_F(DataCacheTest, PreloadReadsCloseSlotsTogetherAndCachesOnlyThoseAskedFor) {
  const std::vector<std::uint32_t> wanted = {2, 4, 5, 7, 19};
  // 5 counts the wanted slots only; 3 and 6 are read inside the window but not counted.
  EXPECT_EQ(file_.Preload(wanted), 5u);
  EXPECT_EQ(CachedNumbers(), wanted);
  // 2..7 holds four wanted slots and two others; 19 lies too far for the same window.
  EXPECT_EQ(file_.Statistics().reads, 2u);
  for (const std::uint32_t slot : wanted) EXPECT_EQ(Fetch(slot), SlotPattern(slot, kTestRecordSize));
  EXPECT_EQ(file_.Statistics().reads, 2u);
}

// A scan reads around the slots it is given without caching them, sees what the cache holds
// (changed records included) and deciphers an encrypted table's slots.
TEST_F(DataCacheTest, ScanningSlotsReadsPastTheCacheAndSeesItsChanges) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    // The file is recreated for each cipher setting. Rewriting slot 4 with 9 leaves it dirty in
    // the cache, so the scan must take 4 from the cache, not the disk.
    file_.Close();
    table_.cipher = encrypted ? TTableCipher("secret") : TTableCipher();
    CreateDataFile(file_, kSlots);
    Rewrite(file_, 4, 9);
    std::vector<std::uint32_t> visited;
    const std::vector<std::uint32_t> numbers = {1, 3, 4, 6, 15, kSlots + 3};
    // Traced: 1 starts a window that takes 3, 4 and 6; 15 would make the span 15, past the limit
    // 8, so it is read alone; kSlots + 3 is outside the file and gets empty bytes.
    EXPECT_TRUE(file_.ScanSlots(numbers, [&](std::uint32_t number, std::span<const std::uint8_t> bytes) {
      visited.push_back(number);
      if (number > kSlots) {
        EXPECT_TRUE(bytes.empty());
      } else {
        const std::vector<std::uint8_t> expected = SlotPattern(number, kTestRecordSize, number == 4 ? 9 : 0);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected) << number;
      }
    }));
    EXPECT_EQ(visited, numbers);
    // Only the rewritten slot is cached; the scan cached nothing.
    EXPECT_EQ(CachedNumbers(), std::vector<std::uint32_t>{4});
  }
}

TEST_F(DataCacheTest, WritesEachRunOfDirtySlotsWithOneWrite) {
  // Rewritten out of order, yet the flush writes 5..7 together and 9 alone.
  for (std::uint32_t slot : {9u, 5u, 7u, 6u}) Rewrite(file_, slot, 1);
  const int modifiedBefore = table_.modifiedMarks;
  EXPECT_TRUE(file_.FlushDirty(true));
  EXPECT_EQ(file_.Statistics().writes, 2u);
  // One modified mark per write, since each run is one WriteAt.
  EXPECT_EQ(table_.modifiedMarks, modifiedBefore + 2);
  for (std::uint32_t slot = 4; slot <= 10; ++slot) {
    const bool rewritten = slot == 5 || slot == 6 || slot == 7 || slot == 9;
    EXPECT_EQ(SlotOnDisk(file_, slot), SlotPattern(slot, kTestRecordSize, rewritten ? 1 : 0)) << slot;
    EXPECT_FALSE(file_.CachedBuffer(slot) != nullptr && file_.CachedBuffer(slot)->Dirty());
  }
  // Nothing dirty is left, so the second flush writes nothing and returns false.
  EXPECT_FALSE(file_.FlushDirty(true));
  EXPECT_EQ(file_.Statistics().writes, 2u);
}

TEST_F(DataCacheTest, AFailedWriteKeepsTheChangesCached) {
  file_.Close();
  TFakeTable reader(engine_);
  TDataFile readOnly(reader);
  readOnly.SetInMemory(true);
  readOnly.SetFileName(file_.FileName());
  readOnly.SetReadOnly(true);
  readOnly.Open();
  readOnly.ReadHeader();
  Rewrite(readOnly, 3, 1);
  // The read-only file refuses the write. No run completed, so no buffer became clean.
  EXPECT_EQ(EngineCodeOf([&] { readOnly.FlushDirty(true); }), kErrAccessDenied);
  ASSERT_NE(readOnly.CachedBuffer(3), nullptr);
  EXPECT_TRUE(readOnly.CachedBuffer(3)->Dirty());
  EXPECT_TRUE(readOnly.CachedBuffer(3)->EqualsBytes(SlotPattern(3, kTestRecordSize, 1)));
}

TEST_F(DataCacheTest, CapacityAndReadAheadFollowTheBudget) {
  struct TCase {
    std::uint32_t size;
    std::uint32_t count;
    std::size_t capacity;
    std::uint32_t readAheadLimit;
  };
  constexpr std::uint32_t kCharged = kTestRecordSize + TDataFile::kBufferOverhead;
  // Traced through BudgetCapacity: 11 x charged - 1 bytes hold 10 whole buffers; the count 3 caps
  // a size that would allow 10; size 0 gives 0, raised to the minimum of 1.
  const TCase cases[] = {
      {TEngineServices::kDefaultMaxTableDataBufferSize, TEngineServices::kDefaultMaxTableDataBufferCount, 481, 240},
      {10 * kCharged + kCharged - 1, 8192, 10, 5},
      {10 * kCharged, 3, 3, 1},
      {0, 8192, 1, 1},
  };
  for (const TCase& c : cases) {
    engine_.SetMaxTableDataBufferSize(c.size);
    engine_.SetMaxTableDataBufferCount(c.count);
    file_.ResetStatistics();
    EXPECT_EQ(file_.Capacity(), c.capacity) << c.size << " / " << c.count;
    EXPECT_EQ(file_.ReadAheadLimit(), c.readAheadLimit);
  }
}

TEST_F(DataCacheTest, EvictionTakesTheLeastRecentCleanUnpinnedBuffer) {
  // In a transaction nothing is flushed, so eviction can only take clean unpinned buffers.
  Build(4);
  table_.inTransaction = true;
  const TBufferPin pinned(file_.GetBuffer(1).buffer);
  Rewrite(file_, 2, 1);
  Fetch(3);
  Fetch(4);
  // Pinned 1 and dirty 2 are passed over; each fetch evicts the least recent clean buffer: 5
  // evicts 3, 6 evicts 4, 7 evicts 5, 8 evicts 6, always slot - 2.
  for (std::uint32_t slot = 5; slot <= 8; ++slot) {
    Fetch(slot);
    EXPECT_EQ(file_.CachedBuffers(), 4u);
    EXPECT_NE(file_.CachedBuffer(1), nullptr);
    EXPECT_NE(file_.CachedBuffer(2), nullptr);
    EXPECT_EQ(file_.CachedBuffer(slot - 2), nullptr) << slot;
  }
  EXPECT_EQ(file_.Capacity(), 4u);
  EXPECT_EQ(file_.Statistics().writes, 0u);
  EXPECT_TRUE(file_.CachedBuffer(2)->Dirty());
}

TEST_F(DataCacheTest, AReadWindowNeverEvictsTheSlotItWasAskedFor) {
  Build(4);
  std::vector<TBufferPin> pins;
  // Slots 10..12 stay pinned until `pins` goes out of scope at the end of the test.
  for (std::uint32_t slot = 10; slot <= 12; ++slot) pins.emplace_back(file_.GetBuffer(slot).buffer);
  Fetch(13);
  // Slot 1 takes 13's place; slot 2 then finds nothing to evict but slot 1.
  EXPECT_EQ(Fetch(1, {TReadDirection::rdForward, 2}), SlotPattern(1, kTestRecordSize));
  EXPECT_EQ(CachedNumbers(), (std::vector<std::uint32_t>{1, 2, 10, 11, 12}));
  // Slot 2 found no victim and nothing dirty to flush, so the capacity grew by one step.
  EXPECT_EQ(file_.Capacity(), 4u + TDataFile::kGrowthStep);
}

TEST_F(DataCacheTest, EveryBufferBusyGrowsInsideATransactionAndWritesOutside) {
  Build(4);
  for (const bool inTransaction : {true, false}) {
    SCOPED_TRACE(inTransaction);
    // Emptying the cache, shrinking it back to 4 and zeroing the statistics make the second round
    // start like the first.
    file_.DropAll();
    file_.ShrinkToLimit();
    file_.ResetStatistics();
    table_.inTransaction = inTransaction;
    for (std::uint32_t slot = 1; slot <= 4; ++slot) Rewrite(file_, slot, 1);
    // The cache is full of dirty buffers. Inside a transaction it grows; outside, the flush writes
    // 1..4 as one run and a now clean buffer is reused.
    Fetch(5);
    if (inTransaction) {
      EXPECT_EQ(file_.Capacity(), 4u + TDataFile::kGrowthStep);
      EXPECT_EQ(file_.Statistics().writes, 0u);
      EXPECT_EQ(file_.CachedBuffers(), 5u);
    } else {
      EXPECT_EQ(file_.Capacity(), 4u);
      EXPECT_EQ(file_.Statistics().writes, 1u);
      EXPECT_EQ(file_.CachedBuffers(), 4u);
      EXPECT_EQ(SlotOnDisk(file_, 4), SlotPattern(4, kTestRecordSize, 1));
    }
  }
}

TEST_F(DataCacheTest, ShrinkToLimitEvictsCleanUnpinnedBuffersFromTheTail) {
  Build(4);
  table_.inTransaction = true;
  // Ten dirty slots in a cache of 4 grow it once, inside the transaction.
  for (std::uint32_t slot = 1; slot <= 10; ++slot) Rewrite(file_, slot, 1);
  EXPECT_EQ(file_.Capacity(), 4u + TDataFile::kGrowthStep);
  table_.inTransaction = false;
  file_.FlushDirty(true);
  // After the flush all are clean; then 1 is pinned, 2 dirtied and 9 touched, so recency among the
  // clean ones runs 3..8, 10, 9.
  const TBufferPin pinned(file_.GetBuffer(1).buffer);
  Rewrite(file_, 2, 2);
  Fetch(9);
  file_.ShrinkToLimit();
  // Kept: the pinned and the dirty buffer, then the most recent clean ones (10, 9).
  EXPECT_EQ(CachedNumbers(), (std::vector<std::uint32_t>{1, 2, 9, 10}));
  EXPECT_EQ(file_.Capacity(), 4u);

  // With a budget of 1, clean 9 and 10 go, and capacity stops at the 2 buffers that cannot be
  // evicted.
  SetCapacity(1);
  file_.ShrinkToLimit();
  EXPECT_EQ(CachedNumbers(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(file_.Capacity(), 2u);
}

TEST_F(DataCacheTest, SlotZeroIsCorruptAndTheSlotAfterTheLastAppends) {
  // Slot 0 raises at once; kSlots + 2 is not cached, so ReadMissing raises because it lies past
  // SlotCount().
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBuffer(0); }), kErrRecordBuffersCorrupt);
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBuffer(kSlots + 2); }), kErrRecordBuffersCorrupt);
  const std::uint32_t counter = file_.Header().prologue.changeCounter;
  {
    // Appending reads nothing: the slot is not yet on disk.
    const TBufferLookup appended = file_.GetBuffer(kSlots + 1);
    ASSERT_TRUE(appended.ok);
    const TBufferPin pin(appended.buffer);
    EXPECT_EQ(pin->Number(), kSlots + 1);
    EXPECT_EQ(pin->PinCount(), 1u);
    EXPECT_TRUE(pin->EqualsBytes(std::vector<std::uint8_t>(kTestRecordSize)));
    EXPECT_FALSE(pin->Dirty());
  }
  EXPECT_EQ(file_.SlotCount(), kSlots + 1);
  EXPECT_EQ(file_.Header().nextSlot, kSlots + 2);
  EXPECT_TRUE(file_.HeaderChanged());
  // The appended slot moves the header's change counter on once.
  EXPECT_EQ(file_.Header().prologue.changeCounter, counter + 1);
  EXPECT_EQ(file_.Statistics().reads, 0u);
  EXPECT_EQ(file_.DataSize(), file_.HeaderBytes() + (kSlots + 1) * kTestRecordSize);
}

TEST_F(DataCacheTest, AppendingToAFullTableRaises9479) {
  // The record count limit refuses the append first; then a data size limit one byte below the
  // current size refuses it too.
  table_.maxRecordCount = kSlots;
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBuffer(kSlots + 1); }), kErrTableFull);
  table_.maxRecordCount = kSlots + 1;
  table_.maxTableDataSize = file_.DataSize() - 1;
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBuffer(kSlots + 1); }), kErrTableFull);
  // The refused appends left the slot count where it was.
  EXPECT_EQ(file_.SlotCount(), kSlots);
  table_.maxTableDataSize = file_.DataSize();
  // With the limit at the current size the append succeeds: 0 means no error, and the pin is
  // released inside the lambda.
  EXPECT_EQ(EngineCodeOf([&] { file_.ReleaseBuffer(*file_.GetBuffer(kSlots + 1).buffer); }), 0);
}

TEST_F(DataCacheTest, StrictFlushRefusesADirtyPinnedBuffer) {
  const TBufferPin pinned(file_.GetBuffer(2).buffer);
  // Slot 2 is pinned and dirty, slot 3 dirty only.
  pinned->SetContent(SlotPattern(2, kTestRecordSize, 1));
  Rewrite(file_, 3, 1);
  // The strict flush raises before writing anything, so the write count stays 0.
  EXPECT_EQ(EngineCodeOf([&] { file_.FlushDirty(true); }), kErrRecordBuffersCorrupt);
  EXPECT_EQ(file_.Statistics().writes, 0u);
  // The non-strict flush skips pinned 2 and writes 3 alone.
  EXPECT_TRUE(file_.FlushDirty(false));
  EXPECT_EQ(file_.Statistics().writes, 1u);
  EXPECT_EQ(SlotOnDisk(file_, 3), SlotPattern(3, kTestRecordSize, 1));
  EXPECT_EQ(SlotOnDisk(file_, 2), SlotPattern(2, kTestRecordSize));
  EXPECT_TRUE(pinned->Dirty());
}

TEST_F(DataCacheTest, AChangedTableFailsTheLookupAfterDroppingTheCaches) {
  // A second session writes the table: its change counter moves on disk.
  file_.Close();
  file_.Open();
  // Re-reading the header holds the counter now on disk, so later checks compare against it.
  file_.ReadHeader();
  TFakeTable otherTable(engine_);
  TDataFile other(otherTable);
  other.SetInMemory(true);
  other.SetFileName(file_.FileName());
  other.Open();
  other.ReadHeader();
  // Slot 1 is cached before the other file writes, so it is held when the change happens.
  Fetch(1);
  Rewrite(other, 2, 1);
  other.FlushDirty(true);
  // Writing the header moves the change counter on disk.
  other.WriteHeader();

  EXPECT_NE(file_.CachedBuffer(1), nullptr);
  // Slot 2 is missing, so the lookup checks for changes, finds the counter moved and fails after
  // the owner dropped the caches, cached slot 1 included.
  const TBufferLookup stale = file_.GetBuffer(2);
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.buffer, nullptr);
  EXPECT_EQ(file_.CachedBuffers(), 0u);
  // The retried lookup reads slot 2 as the other file wrote it.
  EXPECT_EQ(Fetch(2), SlotPattern(2, kTestRecordSize, 1));

  // Under strict change detection the cursor has checked already: no check here.
  table_.strictChangeDetection = true;
  const int checks = table_.changeChecks;
  Fetch(3);
  // A cache miss under strict detection reads without checking.
  EXPECT_EQ(table_.changeChecks, checks);
  // Cached buffers need no check at all.
  table_.strictChangeDetection = false;
  Fetch(3);
  // A cache hit never reaches ReadMissing, so no check happens.
  EXPECT_EQ(table_.changeChecks, checks);
}

TEST_F(DataCacheTest, EncryptedSlotsAreEncipheredOnDiskAndPlainInTheCache) {
  file_.Close();
  table_.cipher = TTableCipher("secret");
  CreateDataFile(file_, kSlots);
  const std::vector<std::uint8_t> plain = SlotPattern(4, kTestRecordSize);
  std::vector<std::uint8_t> stored = SlotOnDisk(file_, 4);
  EXPECT_NE(stored, plain);
  // Deciphering the stored bytes gives the plain pattern, so only the cipher stood between them.
  table_.cipher.DecipherBuffer(stored);
  EXPECT_EQ(stored, plain);
  EXPECT_EQ(Fetch(4, {TReadDirection::rdForward, 3}), plain);
  // Slot 5 came in with slot 4's window and is held plain.
  EXPECT_TRUE(file_.CachedBuffer(5)->EqualsBytes(SlotPattern(5, kTestRecordSize)));
}

TEST_F(DataCacheTest, DroppedPinnedBuffersStayValidUntilReleased) {
  TBufferPin pinned(file_.GetBuffer(6).buffer);
  // The pinned buffer moves to detached_ and leaves the cache.
  file_.DropAll();
  EXPECT_EQ(file_.CachedBuffers(), 0u);
  EXPECT_TRUE(pinned->EqualsBytes(SlotPattern(6, kTestRecordSize)));
  // Fetching 6 again reads a new buffer; the detached one is a different object.
  EXPECT_EQ(Fetch(6), SlotPattern(6, kTestRecordSize));
  EXPECT_NE(file_.CachedBuffer(6), pinned.Get());
  // Releasing the last pin erases the detached buffer and destroys it.
  pinned.Release();
}

TEST_F(DataCacheTest, AShortReadIsAcceptedOnlyForSlotsThatCannotBeOnDiskYet) {
  // Strict detection keeps change checks out of these reads.
  table_.strictChangeDetection = true;
  // A window that runs past the end of the file keeps the slots cached there.
  Rewrite(file_, kSlots + 1, 1);
  // The window kSlots - 1 .. kSlots + 1 reads two whole slots; the missing one is cached, so the
  // short read is accepted and the cached bytes are kept.
  EXPECT_EQ(Fetch(kSlots - 1, {TReadDirection::rdForward, 3}), SlotPattern(kSlots - 1, kTestRecordSize));
  EXPECT_TRUE(file_.CachedBuffer(kSlots + 1)->EqualsBytes(SlotPattern(kSlots + 1, kTestRecordSize, 1)));
  // An appended slot that is no longer cached: missing on disk is damage for a shared
  // table, and a slot not written yet for an exclusive one with unsaved changes.
  file_.DropAll();
  // The header still counts kSlots + 1 slots, so the lookup reads from disk; the slot is not
  // cached and the table is shared, so the short read raises.
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBuffer(kSlots + 1); }), kErrReadError);
  table_.exclusive = true;
  // Exclusive with the header still changed: the short read is accepted and the slot comes back
  // zeroed.
  EXPECT_EQ(Fetch(kSlots + 1), std::vector<std::uint8_t>(kTestRecordSize));
}

TEST_F(DataCacheTest, TruncateToHeaderEmptiesTheFile) {
  Rewrite(file_, 1, 1);
  file_.TruncateToHeader();
  EXPECT_EQ(file_.CachedBuffers(), 0u);
  EXPECT_EQ(file_.SlotCount(), 0u);
  EXPECT_EQ(file_.GetSize(), static_cast<std::int64_t>(file_.HeaderBytes()));
  // The counters were restarted and then moved on once by MarkHeaderChanged.
  EXPECT_EQ(file_.Header().prologue.changeCounter, 1u);
  EXPECT_TRUE(file_.HeaderChanged());
  // With no slots left, slot 1 is the one after the last and is appended.
  const TBufferLookup first = file_.GetBuffer(1);
  ASSERT_TRUE(first.ok);
  file_.ReleaseBuffer(*first.buffer);
  EXPECT_EQ(file_.SlotCount(), 1u);
}

TEST_F(DataCacheTest, HeaderAndDescriptorsRoundTrip) {
  file_.Header().description = "quests";
  file_.WriteHeader();
  // Writing the header clears the changed marker.
  EXPECT_FALSE(file_.HeaderChanged());
  TFakeTable otherTable(engine_);
  TDataFile other(otherTable);
  other.SetInMemory(true);
  other.SetFileName(file_.FileName());
  file_.Close();
  other.Open();
  // A fresh file's first ReadHeader reports a change, since it held no counter before.
  EXPECT_TRUE(other.ReadHeader());
  other.ReadFieldDescriptors();
  EXPECT_EQ(other.Header().description, "quests");
  EXPECT_EQ(other.Header().prologue.changeCounter, file_.Header().prologue.changeCounter);
  ASSERT_EQ(other.Fields().size(), 1u);
  EXPECT_EQ(other.Fields()[0].name, "Value");
  // GetFileName reports the owner's table name.
  EXPECT_EQ(other.GetFileName(), "Memory/T");
  // Reading the same header again finds the counter it already holds.
  EXPECT_FALSE(other.ReadHeader());
}

}  // namespace
}  // namespace kura
