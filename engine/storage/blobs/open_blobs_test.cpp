/*
 * Checks TOpenBlobs against a small BLOB table: growing, truncating and freeing images, shared and
 * read-only opens, the open limit, refused handles, posts that stop before writing, identifier
 * wrap-around, compressed storage, values that a second session rewrites or deletes, and values
 * that survive closing and reopening files with and without a password. Each test looks at the
 * record buffer's slot and at BLOB file headers as well as at the values, since handles, presence
 * bytes, free lists and identifiers carry the rules under test.
 */
#include "engine/storage/blobs/open_blobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/blobs/blob_test_support.h"

namespace kura {
namespace {

using blob_test::BlobTableTest;
using blob_test::Concat;
using blob_test::kDataField;
using blob_test::kNotesCompression;
using blob_test::kNotesField;
using blob_test::kNumberField;
using blob_test::kTableName;
using blob_test::Pattern;
using blob_test::ReadWhole;
using blob_test::Repetitive;
using blob_test::Replace;
using blob_test::CreateBlobTable;
using blob_test::TTestCursor;
using storage_test::EngineCodeOf;

using TBytes = std::vector<std::uint8_t>;

constexpr auto kReadOnly = TBlobOpenMode::bomReadOnly;
constexpr auto kReadWrite = TBlobOpenMode::bomReadWrite;

class OpenBlobsTest : public BlobTableTest {
 protected:
  const TFieldDescriptor& Data() const { return table_.Field(kDataField); }
  TBlobSlot Slot(std::span<const std::uint8_t> record) const { return ReadBlobSlot(record, Data()); }
  // The vector is shrunk to the count actually copied, so a read past the end shows up as a
  // shorter or empty result.
  TBytes ReadAt(TBlobHandle handle, std::uint32_t offset, std::size_t count) {
    TBytes bytes(count);
    bytes.resize(blobs_.ReadBlob(handle, offset, bytes));
    return bytes;
  }
};

// Writing 5 bytes at offset 100 of an empty image grows it to 105 bytes, and the first 100 of them
// are zero.
TEST_F(OpenBlobsTest, WritingPastTheEndOfAnEmptyImageFillsWithZeros) {
  TBytes record = table_.NewRecord();
  const TOpenedBlob opened = blobs_.OpenBlob(Data(), record, kReadWrite);
  EXPECT_LT(opened.handle, 0);
  EXPECT_EQ(opened.length, 0U);
  EXPECT_EQ(Slot(record), (TBlobSlot{.present = false, .reference = {opened.handle, 0}}));

  blobs_.WriteBlob(opened.handle, 100, Pattern(5));
  EXPECT_EQ(blobs_.GetBlobSize(opened.handle), 105U);
  EXPECT_TRUE(Slot(record).present) << "the presence byte follows the length";
  EXPECT_EQ(ReadAt(opened.handle, 0, 100), TBytes(100, 0));
  EXPECT_EQ(ReadAt(opened.handle, 100, 50), Pattern(5)) << "reads stop at the end";
  EXPECT_EQ(ReadAt(opened.handle, 105, 10), TBytes{});
  EXPECT_EQ(ReadAt(opened.handle, 4000, 10), TBytes{});
  // A new record has no stored value, so the image has no previous content.
  EXPECT_TRUE(blobs_.Image(opened.handle).PreviousContent().empty());

  // Posting replaces the handle with a positive first block and drops the record's images.
  EXPECT_TRUE(table_.Post(record));
  EXPECT_GT(Slot(record).reference.firstBlock, 0) << "the handle became a stored reference";
  EXPECT_EQ(blobs_.Count(), 0U) << "posting releases the record's images";
  EXPECT_EQ(ReadWhole(blobs_, Data(), record), Concat(TBytes(100, 0), Pattern(5)));
}

TEST_F(OpenBlobsTest, TruncatingToZeroMakesTheFieldNullAndFreesTheChain) {
  TBytes record = Store(kDataField, Pattern(600));
  const TOpenedBlob opened = blobs_.OpenBlob(Data(), record, kReadWrite);
  // Growing a 600-byte value to 700 adds 100 zero bytes.
  blobs_.TruncateBlob(opened.handle, 700);
  EXPECT_EQ(ReadAt(opened.handle, 600, 200), TBytes(100, 0));
  blobs_.TruncateBlob(opened.handle, 0);
  // Length 0 clears the presence byte, but the slot still holds the handle until the post.
  EXPECT_FALSE(Slot(record).present);
  EXPECT_EQ(Slot(record).reference.firstBlock, opened.handle);
  const std::span<const std::uint8_t> previous = blobs_.Image(opened.handle).PreviousContent();
  EXPECT_EQ(TBytes(previous.begin(), previous.end()), Pattern(600));

  table_.Post(record);
  EXPECT_EQ(Slot(record).present, false);
  EXPECT_EQ(Slot(record).reference.firstBlock, 0);
  // Both blocks are free, the first one freed last.
  EXPECT_EQ(table_.Blob().Header().firstFreeBlock, 1U);
  EXPECT_EQ(BlockHeader(1).nextBlock, 2);
  EXPECT_EQ(ReadWhole(blobs_, Data(), record), TBytes{});
}

// A second open returns the same handle and raises the open count to 2; the image survives the
// first FreeBlob and goes with the second.
TEST_F(OpenBlobsTest, OpeningTwiceSharesOneImageUntilFreedTwice) {
  TBytes record = Store(kDataField, Pattern(300));
  const TBlobSlot stored = Slot(record);
  const TOpenedBlob first = blobs_.OpenBlob(Data(), record, kReadOnly);
  const TOpenedBlob second = blobs_.OpenBlob(Data(), record, kReadOnly);
  EXPECT_EQ(second.handle, first.handle);
  EXPECT_EQ(blobs_.Count(), 1U);
  EXPECT_EQ(blobs_.Image(first.handle).OpenCount(), 2U);

  blobs_.FreeBlob(first.handle);
  EXPECT_EQ(ReadAt(first.handle, 0, 300), Pattern(300));
  blobs_.FreeBlob(first.handle);
  EXPECT_EQ(EngineCodeOf([&] { blobs_.GetBlobSize(first.handle); }), kErrInvalidBlobHandle);
  EXPECT_EQ(Slot(record), stored) << "the stored reference is back in the record buffer";
}

// A write and a truncation to a read-only image change nothing; reopening it read-write upgrades
// that same image instead of creating a new one.
TEST_F(OpenBlobsTest, ReadOnlyImagesIgnoreWritesUntilOpenedReadWrite) {
  TBytes record = Store(kDataField, Pattern(300));
  const TOpenedBlob opened = blobs_.OpenBlob(Data(), record, kReadOnly);
  blobs_.WriteBlob(opened.handle, 0, Pattern(10, 9));
  blobs_.TruncateBlob(opened.handle, 0);
  EXPECT_EQ(ReadAt(opened.handle, 0, 300), Pattern(300));
  EXPECT_FALSE(blobs_.Image(opened.handle).Modified());

  EXPECT_EQ(blobs_.OpenBlob(Data(), record, kReadWrite).handle, opened.handle);
  blobs_.TruncateBlob(opened.handle, 10);
  table_.Post(record);
  EXPECT_EQ(ReadWhole(blobs_, Data(), record), Pattern(10));
}

// Dropping a changed image leaves the change counter alone. The edited buffer keeps the now stale
// handle, while re-reading record 1 still yields the old 300 bytes.
TEST_F(OpenBlobsTest, FreeingChangedImagesLeavesTheStoredValue) {
  TBytes record = Store(kDataField, Pattern(300));
  const std::uint32_t counter = table_.Blob().Header().prologue.changeCounter;
  Replace(blobs_, Data(), record, Pattern(2000, 5));
  blobs_.FreeAllBlobs();
  EXPECT_EQ(blobs_.Count(), 0U);
  EXPECT_EQ(table_.Blob().Header().prologue.changeCounter, counter) << "the BLOB file was not touched";
  EXPECT_EQ(EngineCodeOf([&] { blobs_.OpenBlob(Data(), record, kReadOnly); }), kErrInvalidBlobOffset)
      << "the edited record buffer still names the dropped image";
  TBytes stored = table_.ReadRecord(1);
  EXPECT_EQ(ReadWhole(blobs_, Data(), stored), Pattern(300));
}

TEST_F(OpenBlobsTest, HandlesThatNameNoImageAreRefused) {
  TBytes record = table_.NewRecord();
  // 5 is not negative and so is no handle; -12345 is negative but names no image.
  EXPECT_EQ(EngineCodeOf([&] { blobs_.GetBlobSize(5); }), kErrInvalidBlobHandle);
  EXPECT_EQ(EngineCodeOf([&] { blobs_.FreeBlob(-12345); }), kErrInvalidBlobHandle);

  // A negative slot value that names no image is refused by open, post and delete alike.
  WriteBlobSlot(record, Data(), TBlobSlot{.present = true, .reference = {-7, 0}});
  EXPECT_EQ(EngineCodeOf([&] { blobs_.OpenBlob(Data(), record, kReadOnly); }), kErrInvalidBlobOffset);
  EXPECT_EQ(EngineCodeOf([&] { blobs_.StoreBlobs(record); }), kErrInvalidBlobOffset);
  EXPECT_EQ(EngineCodeOf([&] { blobs_.DeleteBlobChain(Data(), record); }), kErrInvalidBlobOffset);

  // A non-BLOB field is refused, and the error carries both the field name and the table name.
  try {
    blobs_.OpenBlob(table_.Field(kNumberField), record, kReadOnly);
    ADD_FAILURE() << "an Integer field opened as a BLOB";
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), kErrInvalidBlobField);
    EXPECT_EQ(error.ContextField(), "Number");
    EXPECT_EQ(error.ContextTable(), kTableName);
  }
}

TEST_F(OpenBlobsTest, The129thOpenImageIsRefused) {
  // 129 separate copies of a new record, so each open needs its own image.
  std::vector<TBytes> records(TOpenBlobs::kMaxOpenBlobs + 1, table_.NewRecord());
  for (std::size_t i = 0; i < TOpenBlobs::kMaxOpenBlobs; ++i) blobs_.OpenBlob(Data(), records[i], kReadOnly);
  try {
    blobs_.OpenBlob(Data(), records.back(), kReadOnly);
    ADD_FAILURE() << "a 129th image opened";
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), kErrTooManyOpenBlobs);
    EXPECT_NE(std::string(error.what()).find("Too many BLOBs opened in the table 'Blobs'"), std::string::npos);
  }
  // Opening an image already open needs no new one.
  EXPECT_NO_THROW(blobs_.OpenBlob(Data(), records.front(), kReadOnly));
  // Freeing one image makes room for the 129th.
  blobs_.FreeBlob(Slot(records[1]).reference.firstBlock);
  EXPECT_NO_THROW(blobs_.OpenBlob(Data(), records.back(), kReadOnly));
}

// `posted` holds no images, but `edited` has a changed one. The check fails before any block is
// written or identifier taken, and the image stays open.
TEST_F(OpenBlobsTest, ChangedImagesOfAnotherRecordStopThePostBeforeAnythingIsWritten) {
  TBytes edited = table_.NewRecord();
  TBytes posted = table_.NewRecord();
  Replace(blobs_, Data(), edited, Pattern(100));
  const std::uint32_t lastBlobID = table_.Data().Header().lastBlobID;
  EXPECT_EQ(EngineCodeOf([&] { blobs_.StoreBlobs(posted); }), kErrBlobBuffersCorrupt);
  EXPECT_EQ(table_.Blob().SlotCount(), 0U);
  EXPECT_EQ(table_.Data().Header().lastBlobID, lastBlobID);
  EXPECT_EQ(blobs_.Count(), 1U);
}

// Starting from 2147483646, the next two identifiers are 2147483647 and then 1; the first block's
// header carries the new identifier as well.
TEST_F(OpenBlobsTest, BlobIdentifiersWrapAfter2147483647) {
  table_.Data().Header().lastBlobID = 2147483646;
  table_.Data().WriteHeader();
  const TBytes first = Store(kDataField, Pattern(10));
  const TBytes second = Store(kDataField, Pattern(10));
  EXPECT_EQ(Slot(first).reference.blobID, 2147483647);
  EXPECT_EQ(Slot(second).reference.blobID, 1);
  EXPECT_EQ(BlockHeader(static_cast<std::uint32_t>(Slot(second).reference.firstBlock)).blobID, 1);
}

// The 1000-byte value used blocks 1 to 3; deleting the record frees them as the list 1, 3, 2.
TEST_F(OpenBlobsTest, DeletingAValueFreesItsChain) {
  TBytes record = Store(kDataField, Pattern(1000));
  table_.Delete(1);
  EXPECT_EQ(table_.Blob().Header().firstFreeBlock, 1U);
  EXPECT_EQ(BlockHeader(1).nextBlock, 3);
  EXPECT_EQ(BlockHeader(3).nextBlock, 2);
  EXPECT_NE(BlockHeader(1).blobID, Slot(record).reference.blobID) << "readers of the old reference notice";
}

// --- Compression

class CompressedBlobsTest : public BlobTableTest {
 protected:
  const TFieldDescriptor& Notes() const { return table_.Field(kNotesField); }
};

// The deflated form is asserted below 494 bytes, and one block is then expected. The block's
// totalLength and content are the deflated ones, while the open reports the full 20000 bytes.
TEST_F(CompressedBlobsTest, CompressedValuesStoreTheDeflatedLength) {
  const TBytes value = Repetitive(20000);
  const TBytes deflated = *engine_.CompressionHooks().Compress(value, kNotesCompression);
  ASSERT_LT(deflated.size(), 494U);
  TBytes record = Store(kNotesField, value);
  const auto firstBlock = static_cast<std::uint32_t>(ReadBlobSlot(record, Notes()).reference.firstBlock);
  EXPECT_EQ(BlockHeader(firstBlock).totalLength, static_cast<std::int32_t>(deflated.size()));
  EXPECT_EQ(table_.Blob().SlotCount(), 1U);
  {
    const TBlockLookup lookup = table_.Blob().GetBlock(firstBlock);
    const TBufferPin pin(lookup.block);
    EXPECT_TRUE(std::equal(deflated.begin(), deflated.end(), lookup.block->Content().begin()));
  }

  const TOpenedBlob opened = blobs_.OpenBlob(Notes(), record, TBlobOpenMode::bomReadOnly);
  EXPECT_EQ(opened.length, value.size());
  EXPECT_EQ(ReadWhole(blobs_, Notes(), record), value);
}

TEST_F(CompressedBlobsTest, CompressionFailuresAreReported) {
  TBytes record = Store(kNotesField, Repetitive(3000));
  {
    const TBlockLookup lookup = table_.Blob().GetBlock(1);
    const TBufferPin pin(lookup.block);
    TBytes damaged(lookup.block->Content().begin(), lookup.block->Content().end());
    // Flipping one stored byte makes inflation fail on read.
    damaged[5] ^= 0xFF;
    lookup.block->SetContent(damaged);
  }
  EXPECT_EQ(EngineCodeOf([&] { ReadWhole(blobs_, Notes(), record); }), kErrUncompress);

  // A level the compression step refuses.
  TFieldDescriptor refusing = Notes();
  refusing.compression = 12;
  TBytes fresh = table_.NewRecord();
  Replace(blobs_, refusing, fresh, Repetitive(100));
  const std::uint32_t blocks = table_.Blob().SlotCount();
  EXPECT_EQ(EngineCodeOf([&] { blobs_.StoreBlobs(fresh); }), kErrCompress);
  EXPECT_EQ(table_.Blob().SlotCount(), blocks);
}

// --- Other sessions

// A second session with its own table object on the same files.
class TwoSessionsTest : public BlobTableTest {
 protected:
  // Both sessions work on the same table files, each with its own table object, cursor and
  // TOpenBlobs.
  const TFieldDescriptor& Data() const { return table_.Field(kDataField); }

  TDataSession& otherSession_ = NewSession();
  TTestCursor other_{OpenDirectory(otherSession_)};
  TOpenBlobs& otherBlobs_ = other_.Blobs();
};

// The second session holds a record buffer whose reference predates the rewrite. The first read
// fails on the new identifier, the record is re-read, and the buffer takes the current reference.
TEST_F(TwoSessionsTest, AValueRewrittenByAnotherSessionIsReadFromTheRereadRecord) {
  TBytes record = Store(kDataField, Pattern(600));
  TBytes otherRecord = other_.ReadRecord(1);
  // Rewritten in place: same first block, new identifier. The other session meets the
  // change while fetching the first block.
  Replace(blobs_, Data(), record, Pattern(700, 2));
  table_.Post(record);
  ASSERT_EQ(ReadBlobSlot(record, Data()).reference.firstBlock, ReadBlobSlot(otherRecord, Data()).reference.firstBlock);
  EXPECT_EQ(ReadWhole(otherBlobs_, Data(), otherRecord), Pattern(700, 2));
  EXPECT_EQ(ReadBlobSlot(otherRecord, Data()), ReadBlobSlot(record, Data())) << "the record buffer took the new reference";

  // Once more, the other session's caches fresh (as after its read lock) but its record
  // buffer not: the first block's identifier tells.
  Replace(blobs_, Data(), record, Pattern(300, 3));
  table_.Post(record);
  // After the refresh the other session's caches are current but its buffer is not, so the
  // identifier in the first block reveals the change.
  other_.Table().CheckTableChanged();
  EXPECT_EQ(ReadWhole(otherBlobs_, Data(), otherRecord), Pattern(300, 3));
  EXPECT_EQ(ReadBlobSlot(otherRecord, Data()), ReadBlobSlot(record, Data()));

  // Emptied: the freed first block still holds the old bytes, but not the old identifier.
  Replace(blobs_, Data(), record, {});
  table_.Post(record);
  other_.Table().CheckTableChanged();
  EXPECT_EQ(ReadWhole(otherBlobs_, Data(), otherRecord), TBytes{});
  EXPECT_EQ(ReadBlobSlot(otherRecord, Data()), ReadBlobSlot(record, Data()));
}

// With record 1 deleted, re-reading the record for the stale reference raises kErrRecordChanged.
TEST_F(TwoSessionsTest, AValueWhoseRecordWasDeletedRaises8708) {
  Store(kDataField, Pattern(600));
  TBytes otherRecord = other_.ReadRecord(1);
  table_.Delete(1);
  EXPECT_EQ(EngineCodeOf([&] { ReadWhole(otherBlobs_, Data(), otherRecord); }), kErrRecordChanged);
}

// Both sessions edit record 1. The first post frees block 2 of the old 600-byte chain, and the
// second session's post then raises kErrRecordChanged.
TEST_F(TwoSessionsTest, PostingOverAValueRewrittenMeanwhileRaises8708) {
  TBytes record = Store(kDataField, Pattern(600));
  TBytes otherRecord = other_.ReadRecord(1);
  Replace(otherBlobs_, Data(), otherRecord, Pattern(100, 3));

  Replace(blobs_, Data(), record, Pattern(50, 2));
  table_.Post(record);
  // The other session's old chain is no longer its value: block 2 is on the free list.
  EXPECT_EQ(EngineCodeOf([&] { other_.Post(otherRecord); }), kErrRecordChanged);
  EXPECT_EQ(table_.Blob().Header().firstFreeBlock, 2U);

  TBytes fresh = other_.ReadRecord(1);
  // Discards the second session's image from its failed post before it reads the record afresh.
  otherBlobs_.FreeAllBlobs();
  EXPECT_EQ(ReadWhole(otherBlobs_, Data(), fresh), Pattern(50, 2));
}

// --- Closing and reopening

class ReopenTest : public table_test::TablesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Reads the whole file as raw bytes.
  TBytes FileBytes(const std::string& name) const {
    std::ifstream file(directory_.File(name), std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
};

// The first cursor goes out of scope so that the files close. A new session, given the password
// when there is one, reads both values back, and the .blb file then holds the first 64 plain bytes
// only when no password is used.
TEST_P(ReopenTest, ValuesSurviveClosingAndReopeningTheFiles) {
  const std::string password = GetParam();
  const TBytes data = Pattern(1500);
  const TBytes notes = Repetitive(9000);
  {
    TTestCursor cursor(CreateBlobTable(database_, 512, password));
    TBytes record = cursor.NewRecord();
    Replace(cursor.Blobs(), cursor.Field(kDataField), record, data);
    Replace(cursor.Blobs(), cursor.Field(kNotesField), record, notes);
    cursor.Post(record);
  }
  ASSERT_EQ(database_.FindOpenTable(kTableName), nullptr) << "the files were closed";
  TDataSession& session = NewSession();
  if (!password.empty()) session.AddPassword(password);
  TTestCursor cursor(OpenDirectory(session));
  TBytes record = cursor.ReadRecord(1);
  EXPECT_EQ(ReadWhole(cursor.Blobs(), cursor.Field(kDataField), record), data);
  EXPECT_EQ(ReadWhole(cursor.Blobs(), cursor.Field(kNotesField), record), notes);

  const TBytes stored = FileBytes(std::string(kTableName) + ".blb");
  const bool plainOnDisk = std::search(stored.begin(), stored.end(), data.begin(), data.begin() + 64) != stored.end();
  EXPECT_EQ(plainOnDisk, password.empty());
}

// Runs once without a password and once with one.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, ReopenTest, ::testing::Values("", "secret"));

}  // namespace
}  // namespace kura
