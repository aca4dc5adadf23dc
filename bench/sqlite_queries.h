#pragma once

#include <string>

#include "bench/sample_records.h"
#include "bench/sqlite_database.h"

// The SQL queries on SQLite, the same as Kura's: each statement compiled, stepped to its end
// with every value taken out, and finalized.
namespace kura::bench {

// Queries of a filled database with categories.
class TSqliteQueries {
 public:
  explicit TSqliteQueries(const std::string& path);

  // Every row, ordered by the unindexed amount.
  TRecordDigest OrderByAmount();
  // The kTopCount rows of the smallest amounts.
  TRecordDigest TopByAmount();
  // Per category: the sum of the amounts and the row count.
  TRecordDigest GroupByCategory();

 private:
  TSqliteDatabase database_;
};

}  // namespace kura::bench
