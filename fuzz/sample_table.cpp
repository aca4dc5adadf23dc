/*
 * Builds the sample table for the fuzz targets and seeds. SampleDefinition turns SampleFields into
 * creation parameters, a primary index and five secondary indexes. CreateSampleTable creates the
 * table from that definition, closes it, reopens it through an exclusive cursor and inserts the
 * records that FillRecord builds. FillRecord derives every value from the record's number, so a
 * given count always yields the same rows.
 */
#include "fuzz/sample_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/field_types.h"
#include "fuzz/fuzz_database.h"
#include "platform/text/charset.h"

namespace kura::fuzz {
namespace {

// Field numbers 1 to 12, in the order SampleFields lists the fields; FillRecord sets values
// through the same numbers.
enum : std::uint16_t { kID = 1, kName, kCity, kCount, kPrice, kBorn, kAt, kSeen, kActive, kAmount, kBig, kNote };

constexpr std::uint32_t kIndexPageSize = 1024;
constexpr std::uint32_t kBlobBlockSize = 64;
// 1917-07-01 and the days of a month, in the engine's day numbers (0001-01-01 is 1).
constexpr std::int32_t kFirstDay = 700000;
constexpr std::int32_t kMillisecondsPerDay = 86400000;

constexpr std::array<std::string_view, 5> kCities = {"東京", "osaka", "KYOTO", "nagoya", ""};

std::vector<TFieldDescriptor> SampleFields() {
  const auto field = [](std::uint16_t number, std::string_view name, std::uint8_t type,
                        std::uint8_t subtype = kSubtypeNone, std::uint16_t declaredSize = 0, std::uint8_t scale = 0) {
    return TFieldDescriptor{.number = number, .name = std::string(name), .type = type, .subtype = subtype,
                            .declaredSize = declaredSize, .scale = scale};
  };
  return {field(kID, "ID", kTypeInteger, kSubtypeAutoInc),
          field(kName, "Name", kTypeString, kSubtypeNone, 16),
          field(kCity, "City", kTypeString, kSubtypeNone, 12),
          field(kCount, "Count", kTypeInteger),
          field(kPrice, "Price", kTypeFloat, kSubtypeCurrency),
          field(kBorn, "Born", kTypeDate),
          field(kAt, "At", kTypeTime),
          field(kSeen, "Seen", kTypeTimestamp),
          field(kActive, "Active", kTypeBoolean),
          field(kAmount, "Amount", kTypeBcd, kSubtypeNone, 0, 2),
          field(kBig, "Big", kTypeLargeInt),
          field(kNote, "Note", kTypeBlob, kSubtypeMemo)};
}

// The text of a Memo value: a few words, or several lines that span many BLOB blocks.
std::string NoteOf(int i) {
  std::string note = "メモ " + std::to_string(i);
  if (i % 3 == 0) {
    // Only for multiples of 3: the six extra lines make the text longer than one 64-byte BLOB
    // block.
    for (int line = 0; line < 6; ++line) note += "\n行 " + std::to_string(line) + " のテキスト";
  }
  return platform::Utf8ToCp932(note);
}

// Sample record `i` of `count` into `record` (the AutoInc field left null for the table).
void FillRecord(TDataCursor& cursor, std::span<std::uint8_t> record, int i, int count) {
  const TRecordFields& fields = cursor.Fields();
  // The number is i * 37 mod count, kept at three digits by dropping the leading 1: i = 3 of 40
  // gives 111 % 40 = 31, so "031". When count shares no factor with 37, as 40 and 12 do not, each
  // i gets its own number, which keeps Name distinct for the unique Name index.
  const std::string number = std::to_string(1000 + i * 37 % count).substr(1);
  const std::int32_t day = kFirstDay + i * 397;
  // Milliseconds into the day: i * 3607 % 86400 is at most 86399, so the value stays below
  // 86400000; i = 2 gives 7214125.
  const std::int32_t time = i * 3607 % 86400 * 1000 + 125;
  const TFieldValue null;
  cursor.InitNewRecord(record);
  fields.SetField(kName, record, platform::Utf8ToCp932(i % 5 == 0 ? "ヴァル" : "P") + number);
  fields.SetField(kCity, record, platform::Utf8ToCp932(kCities[static_cast<std::size_t>(i) % kCities.size()]));
  // Null for i = 3, 14, 25 and 36; otherwise a value from -2 to 4.
  fields.SetField(kCount, record, i % 11 == 3 ? null : TFieldValue(std::int64_t{i % 7 - 2}));
  fields.SetField(kPrice, record, i * 12.5);
  fields.SetField(kBorn, record, i % 9 == 4 ? null : TFieldValue(TDateValue{day}));
  fields.SetField(kAt, record, TTimeValue{time});
  // The date's day number times a day's milliseconds, plus the time of day.
  fields.SetField(kSeen, record, TTimestampValue{static_cast<double>(day) * kMillisecondsPerDay + time});
  fields.SetField(kActive, record, i % 13 == 5 ? null : TFieldValue(i % 2 == 0));
  fields.SetField(kAmount, record, TBcdValue{(i * 3 - 20) * TBcdValue::kScale + i * 7 % 100 * 100});
  // Computed in 64 bits: i = 0 gives -5000000000, and i = 5 gives 35.
  fields.SetField(kBig, record, std::int64_t{i} * 1000000007 - 5000000000);
  // Records with i % 4 == 1 get no Note, so that field stays as InitNewRecord left it.
  if (i % 4 != 1) {
    const std::string note = NoteOf(i);
    cursor.WriteBlobValue(kNote, record, {reinterpret_cast<const std::uint8_t*>(note.data()), note.size()});
  }
}

}  // namespace

TTableDefinition SampleDefinition(bool encrypted) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.indexPageSize = kIndexPageSize;
  parameters.blobBlockSize = kBlobBlockSize;
  parameters.encrypted = encrypted;
  if (encrypted) parameters.password = kFuzzPassword;
  parameters.fields = SampleFields();
  const auto index = [&](std::string_view name, const std::vector<TIndexField>& keyFields, bool unique,
                         bool caseInsensitive, TIndexCompression compression) {
    return MakeIndexDescriptor(name, keyFields, unique, caseInsensitive, compression, parameters.fields);
  };
  using enum TIndexCompression;
  // The primary index is unique on the AutoInc ID alone.
  definition.primaryIndex = index("", {{kID}}, true, false, icNone);
  definition.secondaryIndexes = {
      index("Name", {{kName}}, true, true, icDuplicateByte),
      index("CityName", {{kCity}, {kName}}, false, true, icFull),
      index("CountDown", {{kCount, true}, {kID}}, false, false, icTrailingByte),
      index("Born", {{kBorn}, {kAt}}, false, false, icNone),
      index("Price", {{kPrice, true}, {kAmount}}, false, false, icNone),
  };
  // Lets CreateTable replace a table of the same name, as CreateSampleTable promises.
  definition.overwrite = true;
  return definition;
}

void CreateSampleTable(TDataDirectory& database, std::string_view name, int recordCount, bool encrypted) {
  // The table is created and closed at once; the exclusive cursor below then reopens it for the
  // inserts.
  database.CloseTable(database.CreateTable(name, SampleDefinition(encrypted)));
  TDataCursor cursor(database);
  cursor.OpenCursor(name, {.exclusive = true});
  std::vector<std::uint8_t> record(cursor.RecordSize());
  for (int i = 0; i < recordCount; ++i) {
    FillRecord(cursor, record, i, recordCount);
    cursor.InsertRecord(record);
  }
  cursor.CloseCursor();
}

}  // namespace kura::fuzz
