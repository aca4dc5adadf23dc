/*
 * Round-trips a three-record Items table through SaveToStream and LoadFromStream into an empty
 * Copy table of the same definition, both plain and restoring. It also feeds LoadFromStream
 * damaged copies of one saved stream, checking the message for each kind of damage at byte offsets
 * derived from the stream layout.
 */
#include "engine/cursor/table_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/record_changes_test_support.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::change_test {
namespace {

constexpr char kCopy[] = "Copy";

class TableStreamTest : public table_test::TablesTest {
 protected:
  void SetUp() override {
    for (const char* name : {kItems, kCopy}) database_.CloseTable(database_.CreateTable(name, ItemsDefinition()));
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    for (const TItem& item : items_) InsertItem(cursor, item);
    // Beta again, so that the RecordIDs (1, 4, 3 in name order) are not the ones a plain load gives.
    ASSERT_TRUE(GoToName(cursor, "Beta"));
    cursor.DeleteRecord();
    InsertItem(cursor, items_[1]);
  }

  std::string Saved(bool restoring) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    std::ostringstream out;
    EXPECT_EQ(SaveToStream(cursor, out, restoring), items_.size());
    return out.str();
  }

  // The items of a table with their RecordIDs, in primary index order.
  std::vector<std::pair<TItem, std::int32_t>> Contents(const char* table) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(table);
    std::vector<std::pair<TItem, std::int32_t>> contents;
    std::vector<std::uint8_t> record(cursor.RecordSize());
    cursor.First();
    for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
      contents.emplace_back(ItemOf(cursor, record), RecordIDOf(record));
    }
    return contents;
  }

  // Loads `stream` into the copy: the number loaded, or the engine error's message.
  std::string Load(const std::string& stream, bool restoring) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kCopy);
    std::istringstream in(stream);
    try {
      return std::to_string(LoadFromStream(cursor, in, restoring));
    } catch (const EKuraEngineError& error) {
      return std::to_string(error.EngineCode()) + " " + error.what();
    }
  }

  // Offsets in a stream without record headers: after the field definitions, and of a
  // field's presence byte within a record (BLOBs counted as empty).
  std::size_t HeaderSize() {
    // Each field adds type, size, scale and name length (5 bytes) plus its name, so the five names
    // give 9 + 10 + 11 + 9 + 10 = 49 and the result is 75.
    std::size_t size = 16 + 8 + 2;
    for (const char* name : {"Name", "Count", "Serial", "City", "Notes"}) size += 5 + std::string_view(name).size();
    return size;
  }
  std::size_t OffsetInRecord(std::uint16_t field) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    std::size_t offset = 0;
    for (const TFieldDescriptor& descriptor : cursor.Fields().Fields()) {
      if (descriptor.number == field) break;
      // Only fixed fields precede Notes, so presence byte plus physical size per field gives
      // Notes' offset in a record.
      offset += 1 + descriptor.physicalSize;
    }
    return offset;
  }

  const std::vector<TItem> items_ = {{.name = "Alpha", .count = 3, .city = "Bonn", .notes = std::string(300, 'n')},
                                     {.name = "Beta", .city = "Basel"},
                                     {.name = "Gamma", .count = 7, .notes = "short"}};
};

TEST_F(TableStreamTest, ALoadedStreamGivesAnEqualTable) {
  for (const bool restoring : {false, true}) {
    SCOPED_TRACE(restoring ? "restoring" : "plain");
    EXPECT_EQ(Load(Saved(restoring), restoring), "3");
    const auto source = Contents(kItems);
    const auto copy = Contents(kCopy);
    ASSERT_EQ(copy.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      TItem expected = source[i].first;
      // A plain load draws new AutoInc values, so serial is taken from the copy and only the other
      // fields must match.
      if (!restoring) expected.serial = copy[i].first.serial;
      EXPECT_EQ(copy[i].first, expected);
      // A plain load inserts in name order into an empty table, giving 1, 2, 3; only Beta (i = 1,
      // source ID 4) then differs, while restoring keeps all three.
      EXPECT_EQ(copy[i].second == source[i].second, restoring || i != 1) << i;
    }
    TDataCursor cursor(database_);
    cursor.OpenCursor(kCopy);
    EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
    cursor.CloseCursor();
    // RecordIDs are kept only when restoring; the next round starts from an empty copy.
    database_.DeleteTable(kCopy);
    database_.CloseTable(database_.CreateTable(kCopy, ItemsDefinition()));
  }
}

TEST_F(TableStreamTest, ABadStreamIsRefusedWithWhatIsWrong) {
  const std::string good = Saved(false);
  const std::size_t records = HeaderSize();
  const std::size_t notes = records + OffsetInRecord(kNotesField);
  struct TCase {
    const char* what;
    std::string stream;
    const char* message;
  };
  // Offsets used below: byte 16 is the version's low byte (10000 becomes 10001), byte 24 the
  // count's low byte (5 becomes 4), byte 26 the first field's type, and byte 31 the first letter
  // of Name; a 30-byte cut stops before that name's length byte.
  const auto changed = [&](std::size_t offset, char value) {
    std::string stream = good;
    stream[offset] = value;
    return stream;
  };
  // records is the first presence byte, and a cut at records + 5 leaves four of Name's value
  // bytes; the BLOB length 0x7FFFFFFF passes the size check but the stream cannot supply it, while
  // 0xFFFFFFFF fails the size check.
  const std::vector<TCase> cases = {
      {"signature", changed(3, '\x7F'), "Invalid signature in stream data"},
      {"version", changed(16, '\x11'), "Invalid engine version number in stream data"},
      {"field count", changed(24, 4), "Invalid field count in stream data"},
      {"field type", changed(26, 9), "Invalid field definitions in stream data"},
      {"field name", changed(31, 'X'), "Invalid field definitions in stream data"},
      {"cut in the definitions", good.substr(0, 30), "Invalid field definitions in stream data"},
      {"null byte", changed(records, 2), "Invalid NULL byte in stream data"},
      {"cut in a value", good.substr(0, records + 5), "Invalid data value in stream data"},
      {"text without end", changed(records + 1 + 5, 'x').replace(records + 1, 21, std::string(21, 'x')),
       "Invalid data value in stream data"},
      {"BLOB size", changed(notes + 4, '\x7F').replace(notes + 1, 4, "\xFF\xFF\xFF\x7F"),
       "Invalid BLOB data value in stream data"},
      {"BLOB size beyond any value", std::string(good).replace(notes + 1, 4, "\xFF\xFF\xFF\xFF"),
       "Invalid BLOB field size in stream data"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Load(c.stream, false),
              std::string("11312 Kura Engine Error # 11312 An error occurred during the loading of a stream into the "
                          "table 'Copy' - ") +
                  c.message)
        << c.what;
  }
  // Every case fails in the header or the first record, before anything is inserted.
  EXPECT_TRUE(Contents(kCopy).empty());

  // A stream damaged in its last record keeps the records before it.
  EXPECT_EQ(Load(good.substr(0, good.size() - 2), false).substr(0, 5), "11312");
  EXPECT_EQ(Contents(kCopy).size(), 2u);
}

}  // namespace
}  // namespace kura::change_test
