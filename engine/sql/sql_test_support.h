#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/query_statement.h"
#include "engine/storage/keys/field_value.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::sql_test {

// A result read whole: its column names and each row's values as text ("NULL" for none).
struct TRows {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

// One column of a test table: "Name:String:10", "Count:Integer", "Score:Float".
using TColumnText = std::string;

// Statements run against tables made in a fresh directory.
class SqlTest : public table_test::TablesTest {
 protected:
  // Creates a table with these columns, secondary indexes (each given as its name and the
  // column numbers it covers) and a unique primary index on `primary` (RecordID if none).
  void MakeTable(const std::string& name, const std::vector<TColumnText>& columns,
                 const std::vector<std::pair<std::string, std::vector<std::uint16_t>>>& indexes = {},
                 const std::vector<std::uint16_t>& primary = {});
  // Appends rows of values in column order.
  void Insert(const std::string& table, const std::vector<std::vector<TFieldValue>>& rows);

  // Prepares and runs a statement; the result is read whole and closed.
  TRows Query(std::string_view text, bool requestLive = false, std::int32_t maxRows = -1);
  // The message and position of the error a statement raises ("" when none):
  // "<message> @line:column".
  std::string ErrorOf(std::string_view text, std::int32_t line = 1, std::int32_t column = 1);
};

// A value as the tests write it.
std::string ValueText(const TFieldValue& value);
// The rows of a result as "a|b|c" lines.
std::vector<std::string> Lines(const TRows& rows);

}  // namespace kura::sql_test
