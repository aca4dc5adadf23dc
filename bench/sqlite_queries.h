#pragma once

#include <string>

#include "bench/join_workload.h"
#include "bench/sample_records.h"
#include "bench/sqlite_database.h"

// The SQL queries on SQLite, the same as Kura's: each statement compiled, stepped to its end
// with every value taken out, and finalized.
namespace kura::bench {

// Queries of a filled database with categories and of the table "groups" (made here).
class TSqliteQueries {
 public:
  explicit TSqliteQueries(const std::string& path);

  // Every row, ordered by the unindexed amount.
  TRecordDigest OrderByAmount();
  // The kTopCount rows of the smallest amounts.
  TRecordDigest TopByAmount();
  // Per category: the sum of the amounts and the row count.
  TRecordDigest GroupByCategory();
  // The records of the groups of weight kJoinWeight with their group's label: as the join
  // gives them, and ordered by the label.
  TJoinDigest JoinIndexed();
  TJoinDigest JoinOrderByLabel();

 private:
  TSqliteDatabase database_;
};

}  // namespace kura::bench
