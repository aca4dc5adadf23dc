/*
 * Tests FlushTable on a four-record data file and a four-block BLOB file attached to a fake table,
 * with no index. Each test sets cache, flag or header state, flushes, then checks the result, the
 * dirty and header-changed flags and the counter read from disk.
 */
#include "engine/storage/cache/table_flush.h"

#include <gtest/gtest.h>

#include "engine/storage/cache/blob_file.h"
#include "engine/storage/cache/buffered_file_test_support.h"
#include "engine/storage/cache/data_file.h"

namespace kura {
namespace {

using buffer_test::CreateBlobFile;
using buffer_test::CreateDataFile;
using buffer_test::DiskBytes;
using buffer_test::kTestRecordSize;
using buffer_test::Rewrite;
using buffer_test::SlotOnDisk;
using buffer_test::SlotPattern;
using buffer_test::TFakeTable;

class TableFlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFile(data_, 4);
    CreateBlobFile(blob_, 4);
    table_.Attach(&data_, &blob_);
    // Zeroed so the tests see only marks made after setup.
    table_.modifiedMarks = 0;
  }

  // The change counter as stored in the header of `file`.
  static std::uint32_t StoredCounter(TBufferedFile& file) {
    const std::vector<std::uint8_t> header = DiskBytes(file, 0, 4);
    // Little-endian; the cast keeps the top byte's shift unsigned.
    return header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  }

  // The index slot is null, so FlushTable skips it.
  bool Flush(const TTableFlushRequest& request) { return FlushTable(table_, {data_, nullptr, &blob_}, request); }

  TEngineServices engine_;
  TFakeTable table_{engine_};
  TDataFile data_{table_};
  TBlobFile blob_{table_};
};

TEST_F(TableFlushTest, AReadOnlyTableWritesNothing) {
  table_.readOnly = true;
  Rewrite(data_, 2, 1);
  // Even forced headers are neither written nor marked, and the rewritten record stays dirty.
  EXPECT_FALSE(Flush({.forceDataHeader = true, .forceBlobHeader = true}));
  EXPECT_EQ(table_.modifiedMarks, 0);
  EXPECT_TRUE(data_.CachedBuffer(2)->Dirty());
  EXPECT_FALSE(data_.HeaderChanged());
}

TEST_F(TableFlushTest, InsideATransactionHeadersAreOnlyMarkedChanged) {
  table_.inTransaction = true;
  Rewrite(data_, 2, 1);
  const std::uint32_t dataCounter = data_.Header().prologue.changeCounter;
  const std::uint32_t blobCounter = blob_.Header().prologue.changeCounter;
  // Only the forced data header is marked, which bumps the held counter by one but leaves the
  // stored one.
  EXPECT_FALSE(Flush({.forceDataHeader = true, .forceBlobHeader = false}));
  EXPECT_EQ(table_.modifiedMarks, 0);
  EXPECT_TRUE(data_.HeaderChanged());
  EXPECT_EQ(data_.Header().prologue.changeCounter, dataCounter + 1);
  EXPECT_FALSE(blob_.HeaderChanged());
  EXPECT_EQ(blob_.Header().prologue.changeCounter, blobCounter);
  EXPECT_EQ(StoredCounter(data_), dataCounter);
  EXPECT_TRUE(data_.CachedBuffer(2)->Dirty());
}

TEST_F(TableFlushTest, WrittenBuffersWriteTheirHeaderAndShrinkingIsOnRequest) {
  // A buffer-size limit of 1 puts the cache over its limit, yet a flush without shrinkCaches keeps
  // both buffers.
  engine_.SetMaxTableDataBufferSize(1);
  Rewrite(data_, 2, 1);
  Rewrite(data_, 3, 1);
  const std::uint32_t counter = data_.Header().prologue.changeCounter;
  EXPECT_TRUE(Flush({}));
  EXPECT_EQ(SlotOnDisk(data_, 3), SlotPattern(3, kTestRecordSize, 1));
  EXPECT_EQ(StoredCounter(data_), counter + 1);
  EXPECT_EQ(data_.CachedBuffers(), 2u);
  // Nothing is dirty, so false is returned while the cache still shrinks to one buffer and the
  // stored counter stays.
  EXPECT_FALSE(Flush({.shrinkCaches = true}));
  EXPECT_EQ(data_.CachedBuffers(), 1u);
  EXPECT_EQ(StoredCounter(data_), counter + 1);
}

TEST_F(TableFlushTest, ABlobHeaderWrittenWritesTheDataHeaderToo) {
  struct TCase {
    const char* name;
    TTableFlushRequest request;
    bool markBlobChanged;
  };
  const TCase cases[] = {
      {"forced", {.forceBlobHeader = true}, false},
      {"marked", {}, true},
  };
  // Both cases run on the same fixture in turn, each measuring from the counters the previous case
  // left.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.markBlobChanged) blob_.MarkHeaderChanged();
    const std::uint32_t dataCounter = StoredCounter(data_);
    const std::uint32_t blobCounter = StoredCounter(blob_);
    EXPECT_TRUE(Flush(c.request));
    // The data file wrote no buffers, so this increase comes from the catch-up write of its
    // header.
    EXPECT_EQ(StoredCounter(data_), dataCounter + 1);
    EXPECT_GT(StoredCounter(blob_), blobCounter);
    EXPECT_FALSE(blob_.HeaderChanged());
  }
  // Nothing to write: nothing written.
  const std::uint32_t dataCounter = StoredCounter(data_);
  EXPECT_FALSE(Flush({}));
  EXPECT_EQ(StoredCounter(data_), dataCounter);
}

TEST_F(TableFlushTest, ChangedDescriptorsAreWritten) {
  std::vector<TFieldDescriptor> fields = data_.Fields();
  fields[0].description = "renamed";
  // SetFields marks the descriptors changed without touching the header, since field count and
  // size are unchanged.
  data_.SetFields(fields);
  EXPECT_TRUE(Flush({}));
  data_.ReadFieldDescriptors();
  EXPECT_EQ(data_.Fields()[0].description, "renamed");
  // The write cleared the flag, so a second flush finds nothing.
  EXPECT_FALSE(Flush({}));
}

}  // namespace
}  // namespace kura
