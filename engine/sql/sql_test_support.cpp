/*
 * Test support that builds tables and runs statements against them. MakeTable turns
 * "Name:Type:Size" texts into numbered field descriptors, builds index descriptors over a laid-out
 * copy of them, and creates the table. Insert and Query each open their own cursor on the
 * database, because the table is closed right after creation. Query and ErrorOf prepare and
 * execute a fresh statement. Query turns every row into text through ValueText, and Lines joins
 * those texts for comparison.
 */
#include "engine/sql/sql_test_support.h"

#include <cstdio>
#include <sstream>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/field_types.h"

namespace kura::sql_test {
namespace {

struct TTypeWord {
  std::string_view word;
  std::uint8_t type;
  std::uint8_t subtype;
};

constexpr TTypeWord kTypeWords[] = {
    {"String", kTypeString, kSubtypeNone},    {"Integer", kTypeInteger, kSubtypeNone},
    {"Float", kTypeFloat, kSubtypeNone},      {"Boolean", kTypeBoolean, kSubtypeNone},
    {"LargeInt", kTypeLargeInt, kSubtypeNone}, {"Memo", kTypeBlob, kSubtypeMemo},
    {"Date", kTypeDate, kSubtypeNone},
};

// The text is split at ':' into name, type word and size, and missing parts stay empty.
// "Name:String:10" gives name Name, the String type and declaredSize 10. "Count:Integer" leaves
// declaredSize as the descriptor had it.
TFieldDescriptor ColumnOf(const TColumnText& text, std::uint16_t number) {
  std::istringstream parts(text);
  std::string name;
  std::string type;
  std::string size;
  std::getline(parts, name, ':');
  std::getline(parts, type, ':');
  std::getline(parts, size, ':');
  TFieldDescriptor field;
  field.number = number;
  field.name = name;
  for (const TTypeWord& word : kTypeWords) {
    // The type word must match exactly, case included: "string" matches no entry.
    if (word.word == type) {
      field.type = word.type;
      field.subtype = word.subtype;
    }
  }
  // A type still 0 after the scan is refused with std::invalid_argument naming the word.
  if (field.type == 0) throw std::invalid_argument("unknown test column type " + type);
  // std::stoi throws on a size that is not a number. A value above 65535 is cut down by the 16-bit
  // cast.
  if (!size.empty()) field.declaredSize = static_cast<std::uint16_t>(std::stoi(size));
  return field;
}

}  // namespace

void SqlTest::MakeTable(const std::string& name, const std::vector<TColumnText>& columns,
                        const std::vector<std::pair<std::string, std::vector<std::uint16_t>>>& indexes,
                        const std::vector<std::uint16_t>& primary) {
  TTableDefinition definition;
  definition.parameters.indexPageSize = 4096;
  definition.parameters.blobBlockSize = 512;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Fields are numbered from 1 in the order the column texts are given, the same numbers that
    // index key lists and Insert use.
    definition.parameters.fields.push_back(ColumnOf(columns[i], static_cast<std::uint16_t>(i + 1)));
  }
  std::vector<TFieldDescriptor> laidOut = definition.parameters.fields;
  // LayoutRecord works on a copy. The index descriptors are built from the laid-out fields, while
  // the definition keeps the fields as parsed.
  LayoutRecord(laidOut);
  const auto keyFields = [](const std::vector<std::uint16_t>& numbers) {
    std::vector<TIndexField> fields;
    for (const std::uint16_t number : numbers) fields.push_back({static_cast<std::int16_t>(number), false});
    return fields;
  };
  for (const auto& [indexName, numbers] : indexes) {
    definition.secondaryIndexes.push_back(
        MakeIndexDescriptor(indexName, keyFields(numbers), false, false, TIndexCompression::icNone, laidOut));
  }
  if (!primary.empty()) {
    definition.primaryIndex = MakeIndexDescriptor("", keyFields(primary), true, false, TIndexCompression::icNone, laidOut);
  }
  // The created table is closed at once, so nothing stays open between MakeTable and the later
  // calls.
  database_.CloseTable(database_.CreateTable(name, definition));
}

void SqlTest::Insert(const std::string& table, const std::vector<std::vector<TFieldValue>>& rows) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(table);
  std::vector<std::uint8_t> record(cursor.RecordSize());
  for (const auto& values : rows) {
    cursor.InitNewRecord(record);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto number = static_cast<std::uint16_t>(i + 1);
      // A string given for a blob column is written as the blob's bytes. Every other value,
      // including a string for a non-blob column, goes through SetField with field number i + 1.
      if (const auto* text = std::get_if<std::string>(&values[i]);
          text != nullptr && IsBlobType(cursor.Fields().Field(number).type)) {
        cursor.WriteBlobValue(number, record, TBytes(text->begin(), text->end()));
      } else {
        cursor.Fields().SetField(number, record, values[i]);
      }
    }
    // Columns beyond the values given keep what InitNewRecord put in the record.
    cursor.InsertRecord(record);
  }
}

TRows SqlTest::Query(std::string_view text, bool requestLive, std::int32_t maxRows) {
  TQueryStatement statement(database_);
  statement.SetRequestLive(requestLive);
  statement.SetMaxRowCount(maxRows);
  statement.Prepare(text);
  TQueryResult result = statement.Execute();
  TRows rows;
  for (const TResultColumn& column : result.Columns()) rows.names.push_back(column.field.name);
  TDataCursor& cursor = *result.Cursor();
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    std::vector<std::string> values;
    for (const TResultColumn& column : result.Columns()) {
      const TFieldDescriptor& field = cursor.Fields().Field(column.cursorField);
      if (IsBlobType(field.type)) {
        // A blob that reads back empty prints as "NULL", whether or not a value was stored.
        const TBytes bytes = cursor.ReadBlobValue(field.number, record);
        values.push_back(bytes.empty() ? "NULL" : std::string(bytes.begin(), bytes.end()));
      } else {
        values.push_back(ValueText(cursor.Fields().GetField(column.cursorField, record)));
      }
    }
    rows.rows.push_back(std::move(values));
  }
  return rows;
}

// Only EKuraEngineError is caught; any other exception reaches the test. The text is "<code>
// <message> @<line>:<column>", for example "11949 Missing expression in SELECT SQL statement
// @1:22".
std::string SqlTest::ErrorOf(std::string_view text, std::int32_t line, std::int32_t column) {
  try {
    TQueryStatement statement(database_);
    statement.Prepare(text, line, column);
    statement.Execute();
  } catch (const EKuraEngineError& error) {
    return std::to_string(error.EngineCode()) + " " + error.ContextMessage() + " @" +
           std::to_string(error.ContextLine()) + ":" + std::to_string(error.ContextColumn());
  }
  return "";
}

std::string ValueText(const TFieldValue& value) {
  struct TVisitor {
    std::string operator()(std::monostate) const { return "NULL"; }
    std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      char text[32];
      // %g keeps six significant digits, so 3.14159265 prints as "3.14159" and 10000000 as
      // "1e+07".
      std::snprintf(text, sizeof text, "%g", d);
      return text;
    }
    // A BCD value is scaled down by kScale and printed like a double.
    std::string operator()(const TBcdValue& bcd) const { return (*this)(static_cast<double>(bcd.scaled) / TBcdValue::kScale); }
    std::string operator()(const TDateValue& date) const { return "day " + std::to_string(date.dayNumber); }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(const TTimeValue& time) const { return "ms " + std::to_string(time.milliseconds); }
    std::string operator()(const TTimestampValue& stamp) const { return "ts " + (*this)(stamp.milliseconds); }
    std::string operator()(const TBytes& bytes) const { return std::to_string(bytes.size()) + " bytes"; }
    std::string operator()(const TBlobRef& blob) const { return blob.present ? "BLOB" : "NULL"; }
    std::string operator()(const std::u16string& text) const { return std::to_string(text.size()) + " wide"; }
  };
  return std::visit(TVisitor{}, value);
}

std::vector<std::string> Lines(const TRows& rows) {
  std::vector<std::string> lines;
  for (const auto& row : rows.rows) {
    std::string line;
    // A "|" goes between values only: {"1", "x"} gives "1|x", and a row without values gives an
    // empty line.
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kura::sql_test
