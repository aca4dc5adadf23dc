/*
 * Checks TLockRegions against offsets worked out by hand for both lock bases. It also checks that
 * the lock file's regions and the data file's ranges fit together below B without gaps or
 * overlaps, and that the file layer's share-mode byte lies outside every region.
 */
#include "engine/storage/locks/lock_regions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/files/base_file.h"

namespace kura {
namespace {

// One case: a label printed on failure, the range the code gives, and the hand-worked range.
struct TExpectedRange {
  const char* what;
  TLockRange actual;
  TLockRange expected;
};

// Offsets computed by hand from B = 2^32 - 1 and M = 200,000,000.
TEST(LockRegionsTest, SmallLockBaseOffsets) {
  // Directory region 4294967295 - 65535 = 4294901760. Table region 1 starts 65535 below the
  // transaction bytes at 4294897664, giving 4294832129. Table region 4096 lies 4096 * 65535 =
  // 268431360 below them, at 4026466304.
  constexpr TLockRegions regions(false);
  const std::vector<TExpectedRange> cases = {
      {"directory region", regions.DirectoryRegion(), {4294901760, 65535}},
      {"directory read byte 1", regions.DirectoryReadByte(1), {4294901760, 1}},
      {"directory read byte 65534", regions.DirectoryReadByte(65534), {4294967293, 1}},
      {"all transaction bytes", regions.AllTransactionBytes(), {4294897664, 4096}},
      {"transaction byte 1", regions.TransactionByte(1), {4294901759, 1}},
      {"transaction byte 4096", regions.TransactionByte(4096), {4294897664, 1}},
      {"table region 1", regions.TableRegion(1), {4294832129, 65535}},
      {"table region 2", regions.TableRegion(2), {4294766594, 65535}},
      {"table region 4096", regions.TableRegion(4096), {4026466304, 65535}},
      {"table 1 read byte 7", regions.TableReadByte(1, 7), {4294832135, 1}},
      {"all table regions", regions.AllTableRegions(), {4026466304, 268431360}},
      {"record 1", regions.RecordByte(1), {4294967294, 1}},
      {"record 200000000", regions.RecordByte(200000000), {4094967295, 1}},
      {"table lock", regions.TableLock(), {4094967295, 200000000}},
      {"semaphore 1", regions.SemaphoreByte(1), {4094967294, 1}},
      {"semaphore 1024", regions.SemaphoreByte(1024), {4094966271, 1}},
  };
  // EXPECT_EQ compares with TLockRange's defaulted ==, so offset and length must both match.
  for (const TExpectedRange& range : cases) EXPECT_EQ(range.actual, range.expected) << range.what;
}

// B = 2^63 - 1 and M = 1,000,000,000.
TEST(LockRegionsTest, LargeLockBaseOffsets) {
  // Here the directory region is 9223372036854775807 - 65535 = 9223372036854710272, and the table
  // lock begins 1,000,000,000 below B.
  constexpr TLockRegions regions(true);
  const std::vector<TExpectedRange> cases = {
      {"directory region", regions.DirectoryRegion(), {9223372036854710272, 65535}},
      {"transaction byte 1", regions.TransactionByte(1), {9223372036854710271, 1}},
      {"table region 1", regions.TableRegion(1), {9223372036854640641, 65535}},
      {"all table regions", regions.AllTableRegions(), {9223372036586274816, 268431360}},
      {"record 1", regions.RecordByte(1), {9223372036854775806, 1}},
      {"table lock", regions.TableLock(), {9223372035854775807, 1000000000}},
      {"semaphore 1024", regions.SemaphoreByte(1024), {9223372035854774783, 1}},
  };
  for (const TExpectedRange& range : cases) EXPECT_EQ(range.actual, range.expected) << range.what;
}

// One past the last byte, so a range ending where the next begins shows the two touch without
// overlap.
std::int64_t EndOf(const TLockRange& range) {
  return range.offset + range.length;
}

// The lock file's regions follow each other without gap or overlap up to B, the data file's
// semaphores sit right below the table lock, and the share-mode byte of the file layer is
// never inside a region.
TEST(LockRegionsTest, RegionsTileAndAvoidTheShareModeByte) {
  for (const bool large : {false, true}) {
    const TLockRegions regions(large);
    EXPECT_EQ(EndOf(regions.DirectoryRegion()), regions.LockBase());
    EXPECT_EQ(EndOf(regions.AllTransactionBytes()), regions.DirectoryRegion().offset);
    EXPECT_EQ(EndOf(regions.AllTableRegions()), regions.AllTransactionBytes().offset);
    // Slot 1's region sits right under the transaction bytes and slot 2's right under slot 1's, so
    // slots grow downward.
    EXPECT_EQ(EndOf(regions.TableRegion(1)), regions.AllTransactionBytes().offset);
    EXPECT_EQ(EndOf(regions.TableRegion(2)), regions.TableRegion(1).offset);
    EXPECT_EQ(EndOf(regions.TableLock()), regions.LockBase());
    EXPECT_EQ(EndOf(regions.SemaphoreByte(1)), regions.TableLock().offset);
    // Semaphore kMaxSemaphore and the last slot's region are the lowest bytes used in each file.
    // The share-mode byte must lie below both, or at or above B.
    const bool shareByteBelow = TBaseFile::kShareModeByte < regions.SemaphoreByte(TLockRegions::kMaxSemaphore).offset &&
                                TBaseFile::kShareModeByte < regions.AllTableRegions().offset;
    EXPECT_TRUE(shareByteBelow || TBaseFile::kShareModeByte >= regions.LockBase()) << large;
  }
}

}  // namespace
}  // namespace kura
