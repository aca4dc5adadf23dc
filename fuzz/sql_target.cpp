#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/sql/query_statement.h"
#include "fuzz/cursor_walk.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/sample_table.h"

namespace kura::fuzz {
namespace {

constexpr std::string_view kTables[] = {"Sample", "Other"};
constexpr int kRecordCounts[] = {40, 12};
// Rows a statement may produce: joins and products stay small.
constexpr std::int32_t kRowLimit = 200;

// The options byte.
constexpr std::uint8_t kLiveBit = 1;
constexpr std::uint8_t kPlanBit = 2;

// The database of the two sample tables, made at the first input and kept open by cursors
// of its own.
TDataDirectory& SqlDatabase() {
  static const std::vector<std::unique_ptr<TDataCursor>> keepers = [] {
    TDataDirectory& database = TFuzzDatabase::Instance().Database();
    std::vector<std::unique_ptr<TDataCursor>> cursors;
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
      CreateSampleTable(database, kTables[i], kRecordCounts[i]);
      cursors.push_back(std::make_unique<TDataCursor>(database));
      cursors.back()->OpenCursor(kTables[i]);
    }
    return cursors;
  }();
  return keepers.front()->Directory();
}

}  // namespace

int FuzzSql(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TQueryStatement statement(SqlDatabase());
  statement.SetRequestLive((options & kLiveBit) != 0);
  statement.SetMaxRowCount(kRowLimit);
  try {
    statement.Prepare(text);
    const TQueryResult result = statement.Execute(nullptr, (options & kPlanBit) != 0);
    TDataCursor* cursor = result.Cursor();
    if (cursor == nullptr) throw std::logic_error("a prepared SELECT gave no result");
    // Every row: set operations may merge several members' rows.
    constexpr std::int32_t kEveryRow = std::numeric_limits<std::int32_t>::max();
    const std::int32_t forward = WalkCursor(*cursor, true, kEveryRow);
    if (forward != WalkCursor(*cursor, false, kEveryRow) || forward != cursor->RecordCount()) {
      throw std::logic_error("the result's rows differ between the two directions and the record count");
    }
    if (!result.Live() && statement.RowsAffected() != forward) {
      throw std::logic_error("rows affected differ from the rows of the canned result");
    }
  } catch (const EKuraEngineError&) {
    // A statement that cannot be read, checked or run is refused with an engine error.
  }
  return 0;
}

}  // namespace kura::fuzz
