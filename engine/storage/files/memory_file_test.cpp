/*
 * Drives the in-memory file through its handle API. The tests cover transfers split across chunks,
 * reads clipped at the end, truncation followed by regrowth that must read zeros, per-handle
 * positions, and existence from creation to removal. Each fixture test starts with a handle from
 * CreateNew.
 */
#include "engine/storage/files/memory_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using storage_test::SampleBytes;

constexpr std::int64_t kChunk = static_cast<std::int64_t>(TMemoryFile::kChunkSize);

class MemoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = file_.CreateNew(); ASSERT_GT(handle_, 0); }

  std::vector<std::uint8_t> ReadAt(std::int64_t position, std::size_t count) {
    EXPECT_EQ(file_.Seek(handle_, TSeekOrigin::soBeginning, position), position);
    std::vector<std::uint8_t> bytes(count);
    // Read returns how many bytes it got, so the vector shrinks to what the file held.
    bytes.resize(static_cast<std::size_t>(file_.Read(handle_, bytes)));
    return bytes;
  }

  void WriteAt(std::int64_t position, const std::vector<std::uint8_t>& bytes) {
    EXPECT_EQ(file_.Seek(handle_, TSeekOrigin::soBeginning, position), position);
    EXPECT_EQ(file_.Write(handle_, bytes), static_cast<std::int64_t>(bytes.size()));
  }

  TEngineErrors errors_;
  TMemoryFile file_{errors_, "Memory/t.dat"};
  std::int32_t handle_ = 0;
};

TEST_F(MemoryFileTest, TransfersAcrossChunkBoundaries) {
  const auto across = SampleBytes(100, 1);
  // Fifty bytes land at the end of chunk 0 and fifty at the start of chunk 1, giving size kChunk +
  // 50.
  WriteAt(kChunk - 50, across);
  EXPECT_EQ(file_.GetSize(), kChunk + 50);
  EXPECT_EQ(ReadAt(kChunk - 50, 100), across);
  // Three chunks at once, starting inside the first.
  const auto large = SampleBytes(3 * kChunk, 2);
  // Bytes 10 through 3 * kChunk + 9 span four chunks.
  WriteAt(10, large);
  EXPECT_EQ(ReadAt(10, large.size()), large);
  // The first ten bytes were zeroed as the gap before the first write and never written since.
  EXPECT_EQ(ReadAt(0, 10), std::vector<std::uint8_t>(10, 0));
}

TEST_F(MemoryFileTest, ReadsStopAtTheEndAndAdvanceThePosition) {
  WriteAt(0, SampleBytes(1000));
  EXPECT_EQ(ReadAt(990, 100).size(), 10u);
  // Only ten bytes existed past 990, so the position ends at 1000.
  EXPECT_EQ(file_.Seek(handle_, TSeekOrigin::soCurrent, 0), 1000);
  EXPECT_TRUE(ReadAt(1005, 10).empty());
  EXPECT_EQ(file_.Seek(handle_, TSeekOrigin::soEnd, -10), 990);
  // From 990, -991 would give position -1, which the seek refuses.
  EXPECT_EQ(file_.Seek(handle_, TSeekOrigin::soCurrent, -991), -static_cast<std::int64_t>(kErrUnknownOsError));
}

TEST_F(MemoryFileTest, EmptyWriteTruncatesAndRegrowingReadsZeros) {
  WriteAt(0, std::vector<std::uint8_t>(2 * kChunk, 0xAB));
  ASSERT_EQ(file_.Seek(handle_, TSeekOrigin::soBeginning, 300), 300);
  EXPECT_EQ(file_.Write(handle_, {}), 0);
  EXPECT_EQ(file_.GetSize(), 300);
  // The chunks keep their old bytes; the file must not show them again.
  WriteAt(kChunk + 10, {1});
  // Bytes 300 through kChunk + 9 held 0xAB before the truncation; after regrowth they must read as
  // zeros.
  EXPECT_EQ(ReadAt(300, kChunk + 10 - 300), std::vector<std::uint8_t>(kChunk + 10 - 300, 0));
  // An empty write past the end extends with zeros.
  ASSERT_EQ(file_.Seek(handle_, TSeekOrigin::soBeginning, 3 * kChunk), 3 * kChunk);
  EXPECT_EQ(file_.Write(handle_, {}), 0);
  // The previous write ended at kChunk + 11, so everything from there up to 3 * kChunk is the new
  // zero extension.
  EXPECT_EQ(ReadAt(kChunk + 11, 2 * kChunk - 11), std::vector<std::uint8_t>(2 * kChunk - 11, 0));
}

TEST_F(MemoryFileTest, HandlesKeepTheirOwnPositions) {
  WriteAt(0, SampleBytes(100));
  const std::int32_t second = file_.OpenExisting();
  ASSERT_GT(second, 0);
  EXPECT_NE(second, handle_);
  EXPECT_EQ(file_.OpenCount(), 2);
  ASSERT_EQ(file_.Seek(handle_, TSeekOrigin::soBeginning, 60), 60);
  // Moving the first handle to 60 left the second at 0.
  EXPECT_EQ(file_.Seek(second, TSeekOrigin::soCurrent, 0), 0);
  file_.ReleaseHandle(second);
  std::vector<std::uint8_t> byte(1);
  EXPECT_EQ(file_.Read(second, byte), -1);
}

TEST(MemoryFileExistenceTest, ExistsFromCreationUntilRemoval) {
  TEngineErrors errors;
  TMemoryFile file(errors, "x");
  EXPECT_EQ(file.OpenExisting(), -static_cast<std::int32_t>(kErrTableNotFound));
  const std::int32_t handle = file.CreateNew();
  ASSERT_GT(handle, 0);
  // Releasing the only handle does not delete the memory file; only Remove does.
  file.ReleaseHandle(handle);
  const std::int32_t reopened = file.OpenExisting();
  EXPECT_GT(reopened, 0);
  file.ReleaseHandle(reopened);
  EXPECT_EQ(file.Remove(), 0);
  EXPECT_EQ(file.OpenExisting(), -static_cast<std::int32_t>(kErrTableNotFound));
}

}  // namespace
}  // namespace kura
