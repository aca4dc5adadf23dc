/*
 * Runs the benchmark's SQL queries on Kura and turns each result into a digest that can be
 * compared with the digests computed from the sample records in memory. The constructor opens a
 * session on the directory and creates and fills the table Groups, so it must finish before either
 * join runs. Every query goes through ForEachRow, which prepares and executes the statement, walks
 * its result cursor and hands each row's column values to a callback. RecordsOf, JoinOf and
 * GroupByCategory then convert those variant values into digest entries. The digests depend on
 * order, so the row order the engine returns is part of what is checked.
 */
#include "bench/kura_queries.h"

#include <stdexcept>
#include <variant>
#include <vector>

#include "engine/sql/query_statement.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_descriptor.h"

namespace kura::bench {
namespace {

constexpr std::string_view kOrderByAmount = "SELECT Id, Name, Amount, Day FROM Records ORDER BY Amount";
// The TOP clause follows the ORDER BY, so the expected result is the first kTopCount records in
// amount order, as TopByAmountDigest builds it.
const std::string kTopByAmount = std::string(kOrderByAmount) + " TOP " + std::to_string(kTopCount);
// The engine may return the category, the sum or the count as an integer or as a float, which is
// why GroupByCategory reads all three through NumberOf.
constexpr std::string_view kGroupByCategory =
    "SELECT Category, SUM(Amount), COUNT(*) FROM Records GROUP BY Category";

constexpr std::string_view kGroupsTable = "Groups";
// Category is matched against the Groups key Code, which MakeGroups indexes as the primary index,
// and only groups whose Weight equals kJoinWeight take part.
const std::string kJoinIndexed = "SELECT r.Id, r.Name, r.Amount, g.Label FROM Records r, Groups g "
                                 "WHERE r.Category = g.Code AND g.Weight = " + std::to_string(kJoinWeight);
// This is the same join with an ORDER BY added, so both join digests cover the same rows and
// differ only in their order.
const std::string kJoinOrderByLabel = kJoinIndexed + " ORDER BY g.Label";

// The groups, with a primary index on Code (4 KiB index pages, as the records).
void MakeGroups(TDataDirectory& directory) {
  TTableDefinition definition;
  definition.parameters.indexPageSize = 4096;
  definition.parameters.blobBlockSize = 512;
  definition.parameters.fields = {
      TFieldDescriptor{.number = 1, .name = "Code", .type = kTypeInteger},
      TFieldDescriptor{.number = 2, .name = "Label", .type = kTypeString, .declaredSize = 20},
      TFieldDescriptor{.number = 3, .name = "Weight", .type = kTypeInteger},
  };
  const TIndexField code[] = {{.number = 1}};
  definition.primaryIndex = MakeIndexDescriptor("", code, true, false, TIndexCompression::icNone, definition.parameters.fields);
  // The table is created and closed at once, and the cursor below reopens it by name to fill it.
  directory.CloseTable(directory.CreateTable(kGroupsTable, definition));
  TDataCursor cursor(directory);
  cursor.OpenCursor(kGroupsTable, {.exclusive = true});
  // The buffer is sized once from the cursor's record size and reused, and InitNewRecord resets it
  // before each group is written.
  std::vector<std::uint8_t> record(cursor.RecordSize());
  for (const TSampleGroup& group : MakeSampleGroups()) {
    cursor.InitNewRecord(record);
    cursor.Fields().SetField(1, record, std::int64_t{group.code});
    cursor.Fields().SetField(2, record, group.label);
    cursor.Fields().SetField(3, record, std::int64_t{group.weight});
    cursor.InsertRecord(record, {.reposition = false});
  }
  // The cursor was opened exclusive, so closing it writes out the changes it cached.
  cursor.CloseCursor();
}

// A number of a result column, whichever numeric type the engine gave it.
double NumberOf(const TFieldValue& value) {
  // Integers are widened to double, so a COUNT(*) of 37 becomes 37.0, and any non-numeric value
  // throws.
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  throw std::runtime_error("Kura gave a result column no number");
}

// Runs the statement and hands each row of its result to `add` with the values of the
// result columns in column order.
template <typename AddRow>
void ForEachRow(TDataDirectory& directory, std::string_view sql, AddRow add) {
  TQueryStatement statement(directory);
  statement.Prepare(sql);
  // Declared after the statement: closed (and deleted) first.
  const TQueryResult result = statement.Execute();
  TDataCursor& cursor = *result.Cursor();
  const TRecordFields& fields = cursor.Fields();
  // The vector is allocated once and overwritten for every row, so the callback gets the same
  // vector each time and must copy anything it keeps.
  std::vector<TFieldValue> values(result.Columns().size());
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // cursorField maps result column i to its field in the result cursor's record, which keeps
      // the values in the SELECT list's order.
      values[i] = fields.GetField(result.Columns()[i].cursorField, cursor.CurrentRecord());
    }
    add(values);
  }
}

// The records of a query for Id, Name, Amount and Day.
TRecordDigest RecordsOf(TDataDirectory& directory, std::string_view sql) {
  TRecordDigest digest;
  ForEachRow(directory, sql, [&](const std::vector<TFieldValue>& values) {
    // std::get throws std::bad_variant_access unless Id comes back as int64, Name as a string,
    // Amount as a double and Day as a date.
    digest.Add(static_cast<std::int32_t>(std::get<std::int64_t>(values[0])), std::get<std::string>(values[1]),
               std::get<double>(values[2]), std::get<TDateValue>(values[3]).dayNumber);
  });
  return digest;
}

}  // namespace

TKuraQueries::TKuraQueries(TDataEngine& engine, const std::string& directory) : session_(engine, directory) {
  // Result tables of the session's queries are placed in the same database directory.
  session_.Directory().Session().SetPrivateDir(directory);
  MakeGroups(session_.Directory());
}

TRecordDigest TKuraQueries::OrderByAmount() { return RecordsOf(session_.Directory(), kOrderByAmount); }

TRecordDigest TKuraQueries::TopByAmount() { return RecordsOf(session_.Directory(), kTopByAmount); }

TRecordDigest TKuraQueries::GroupByCategory() {
  TRecordDigest digest;
  ForEachRow(session_.Directory(), kGroupByCategory, [&](const std::vector<TFieldValue>& values) {
    // AddGroup rounds the sum, so an engine sum of 1234.4 and an in-memory sum of 1234.49 give the
    // same entry.
    AddGroup(digest, static_cast<std::int32_t>(NumberOf(values[0])), NumberOf(values[1]),
             static_cast<std::int64_t>(NumberOf(values[2])));
  });
  return digest;
}

// Works like RecordsOf, except that the fourth column is the group's Label as a string instead of
// a day.
TJoinDigest JoinOf(TDataDirectory& directory, std::string_view sql) {
  TJoinDigest digest;
  ForEachRow(directory, sql, [&](const std::vector<TFieldValue>& values) {
    digest.Add(static_cast<std::int32_t>(std::get<std::int64_t>(values[0])), std::get<std::string>(values[1]),
               std::get<double>(values[2]), std::get<std::string>(values[3]));
  });
  return digest;
}

TJoinDigest TKuraQueries::JoinIndexed() { return JoinOf(session_.Directory(), kJoinIndexed); }

TJoinDigest TKuraQueries::JoinOrderByLabel() { return JoinOf(session_.Directory(), kJoinOrderByLabel); }

}  // namespace kura::bench
