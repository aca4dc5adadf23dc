/*
 * Tests the BLOB stream against a real table Notes, which has an integer Id and a BLOB Body. It
 * covers round trips of lengths around the 512-byte block, seeks from each origin, truncating and
 * extending, the errors of writing, written values living until post or cancel, and a stream
 * without a record. AppendNote and ReadBody write and read whole bodies through streams, so most
 * tests exercise both directions.
 */
#include "components/kura_blob_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/components_test_support.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;
using Bytes = std::vector<std::uint8_t>;

// `length` bytes that differ from block to block, so a misplaced block shows.
Bytes Pattern(std::size_t length, std::uint8_t seed = 0) {
  Bytes bytes(length);
  // Example: with seed 0, byte 511 is 3577 % 251 = 63 and byte 512 is 3585 % 251 = 71. Without the
  // block term, byte 512 would be 70.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 512 + seed) % 251);
  return bytes;
}

class KuraBlobStreamTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    // A separate table object creates the table; table_ is only pointed at it and opened
    // afterwards.
    TKuraTable creator;
    Point(creator, "Notes");
    creator.KuraFieldDefs().Add("Id", platform::TFieldType::ftInteger);
    creator.KuraFieldDefs().Add("Body", platform::TFieldType::ftBlob);
    creator.CreateTable();
    Point(table_, "Notes");
    table_.Open();
  }

  platform::TField& Body() { return table_.FieldByName("Body"); }

  // Appends a record whose body a write stream fills, and posts it.
  void AppendNote(std::int64_t id, const Bytes& body) {
    table_.Append();
    table_.FieldByName("Id").SetAsInteger(id);
    // The stream is made after Append, so it opens the BLOB in the inserted record. Close runs
    // before Post so that the dataset hears of the field change first.
    TKuraBlobStream stream(table_, Body(), TBlobStreamMode::bmWrite);
    stream.Write(body);
    stream.Close();
    table_.Post();
  }

  // The active record's body as a read stream gives it whole.
  Bytes ReadBody() {
    TKuraBlobStream stream(table_, Body(), TBlobStreamMode::bmRead);
    // The buffer is sized from Size() and read once, which checks that a single Read returns the
    // whole value.
    Bytes bytes(stream.Size());
    EXPECT_EQ(stream.Read(bytes), bytes.size());
    return bytes;
  }

  TKuraTable table_;
};

TEST_F(KuraBlobStreamTest, LargeValuesRoundTripThroughTheTable) {
  // Around the 512-byte block and well beyond it.
  const std::size_t lengths[] = {1, 511, 512, 513, 5000, 70000};
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    AppendNote(static_cast<std::int64_t>(i), Pattern(lengths[i], static_cast<std::uint8_t>(i)));
  }
  // After reopening, the bodies are read from the stored table, not from the records just posted.
  table_.Close();
  table_.Open();
  std::size_t read = 0;
  // read counts the records. Each Id must equal its index in lengths, so the order the records
  // come back in is checked too.
  for (table_.First(); !table_.Eof(); table_.Next(), ++read) {
    ASSERT_EQ(table_.FieldByName("Id").AsInteger(), static_cast<std::int64_t>(read));
    EXPECT_EQ(ReadBody(), Pattern(lengths[read], static_cast<std::uint8_t>(read))) << lengths[read];
  }
  EXPECT_EQ(read, std::size(lengths));
}

TEST_F(KuraBlobStreamTest, ReadsPartsFromEveryOrigin) {
  const Bytes body = Pattern(3000);
  AppendNote(1, body);
  TKuraBlobStream stream(table_, Body(), TBlobStreamMode::bmRead);
  struct TCase {
    std::int64_t offset;
    TSeekOrigin origin;
    std::uint32_t position;
    std::uint32_t count;  // of 100 asked for
  };
  // The cases run in order on one stream. After reading 100 bytes at 1000 the position is 1100, so
  // +412 from soCurrent lands on 1512. soEnd -50 reads the last 50 of 3000. Seeking to 4000, past
  // the end, is allowed and reads 0.
  const TCase cases[] = {
      {1000, TSeekOrigin::soBeginning, 1000, 100}, {412, TSeekOrigin::soCurrent, 1512, 100},
      {-50, TSeekOrigin::soEnd, 2950, 50},         {0, TSeekOrigin::soEnd, 3000, 0},
      {4000, TSeekOrigin::soBeginning, 4000, 0},
  };
  for (const TCase& c : cases) {
    ASSERT_EQ(stream.Seek(c.offset, c.origin), c.position) << c.offset;
    Bytes part(100);
    ASSERT_EQ(stream.Read(part), c.count) << c.offset;
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + c.count, body.begin() + c.position)) << c.offset;
    EXPECT_EQ(stream.Position(), c.position + c.count);
  }
  // Only a negative target or one past the int32 maximum raises; the seeks above did not.
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), std::out_of_range);
  EXPECT_FALSE(stream.Modified());
}

TEST_F(KuraBlobStreamTest, SizeChangesTruncateAndExtend) {
  const Bytes body = Pattern(2000);
  AppendNote(1, body);
  table_.Edit();
  {
    TKuraBlobStream stream(table_, Body(), TBlobStreamMode::bmReadWrite);
    EXPECT_EQ(stream.Size(), 2000u);
    // After truncating to 700, extending to 800 must not bring back bytes 700 to 1999; it adds 100
    // zero bytes instead, as the expected value below shows.
    stream.SetSize(700);
    stream.SetSize(800);
    EXPECT_TRUE(stream.Modified());
  }
  table_.Post();
  Bytes expected(body.begin(), body.begin() + 700);
  expected.resize(800, 0);
  EXPECT_EQ(ReadBody(), expected);

  // Write mode empties the value at once; writing past the end fills the gap with zeros.
  table_.Edit();
  {
    TKuraBlobStream stream(table_, Body(), TBlobStreamMode::bmWrite);
    EXPECT_EQ(stream.Size(), 0u);
    // The seek goes to 3 on a value that write mode has just emptied, so bytes 0 to 2 become
    // zeros.
    stream.Seek(3, TSeekOrigin::soBeginning);
    stream.Write(Bytes{9, 9});
  }
  table_.Post();
  EXPECT_EQ(ReadBody(), (Bytes{0, 0, 0, 9, 9}));
}

TEST_F(KuraBlobStreamTest, WritingNeedsAnEditedWritableFieldAndAWritingStream) {
  AppendNote(1, Pattern(10));
  // After AppendNote's Post the table is browsing, so a write stream is refused.
  EXPECT_EQ(DatabaseErrorOf([&] { TKuraBlobStream(table_, Body(), TBlobStreamMode::bmWrite); }),
            "Table is not in edit or insert mode");
  table_.Edit();
  {
    // Even with the table in edit state, a read stream refuses both writing and resizing.
    TKuraBlobStream reader(table_, Body(), TBlobStreamMode::bmRead);
    EXPECT_EQ(DatabaseErrorOf([&] { reader.Write(Bytes{1}); }), "Field 'Body' cannot be modified");
    EXPECT_EQ(DatabaseErrorOf([&] { reader.SetSize(0); }), "Field 'Body' cannot be modified");
  }
  // The table is in edit state here, so this checks the read-only error, which the constructor
  // raises before the state check.
  Body().SetReadOnly(true);
  EXPECT_EQ(DatabaseErrorOf([&] { TKuraBlobStream(table_, Body(), TBlobStreamMode::bmReadWrite); }),
            "Field 'Body' cannot be modified");
  Body().SetReadOnly(false);
  // Nothing was written, so after Cancel the stored 10 bytes remain.
  table_.Cancel();
  EXPECT_EQ(ReadBody(), Pattern(10));
}

TEST_F(KuraBlobStreamTest, WrittenValuesLiveUntilPostOrCancel) {
  AppendNote(1, Pattern(1500));
  table_.Edit();
  // Edit alone does not mark the dataset modified; the writer's Close does, by reporting the field
  // change.
  EXPECT_FALSE(table_.Modified());
  {
    TKuraBlobStream writer(table_, Body(), TBlobStreamMode::bmWrite);
    writer.Write(Pattern(900, 5));
  }
  EXPECT_TRUE(table_.Modified());
  // A reader closing its view of the changed value leaves the change in the record.
  EXPECT_EQ(ReadBody(), Pattern(900, 5));
  EXPECT_EQ(ReadBody(), Pattern(900, 5));
  // The field's AsString also sees the edited value's 900 bytes.
  EXPECT_EQ(Body().AsString().size(), 900u);
  table_.Cancel();
  // Cancel brings back the stored 1500 bytes, and reopening shows that nothing of the write was
  // stored.
  EXPECT_EQ(ReadBody(), Pattern(1500));
  table_.Close();
  table_.Open();
  EXPECT_EQ(ReadBody(), Pattern(1500));
}

TEST_F(KuraBlobStreamTest, WithoutARecordTheStreamIsClosed) {
  // Nothing has been appended, so there is no active record and the constructor returns before
  // opening anything.
  TKuraBlobStream empty(table_, Body(), TBlobStreamMode::bmRead);
  Bytes bytes(4);
  EXPECT_EQ(empty.Read(bytes), 0u);
  EXPECT_EQ(empty.Size(), 0u);
}

}  // namespace
}  // namespace kura
