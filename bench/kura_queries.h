#pragma once

#include <string>

#include "bench/join_workload.h"
#include "bench/kura_records.h"
#include "bench/sample_records.h"
#include "engine/storage/tables/data_engine.h"

// The SQL queries on Kura: each statement prepared and executed through the engine's SQL
// layer and its whole result read, values taken out.
namespace kura::bench {

// Queries of a filled table with categories and of the table "Groups" (made here, keyed by
// Code); the session keeps its result tables in the table's directory.
class TKuraQueries {
 public:
  TKuraQueries(TDataEngine& engine, const std::string& directory);

  // Every record, ordered by the unindexed Amount.
  TRecordDigest OrderByAmount();
  // The kTopCount records of the smallest amounts.
  TRecordDigest TopByAmount();
  // Per category: the sum of the amounts and the record count.
  TRecordDigest GroupByCategory();
  // The records of the groups of weight kJoinWeight with their group's label: as the join
  // gives them, and ordered by the label.
  TJoinDigest JoinIndexed();
  TJoinDigest JoinOrderByLabel();

 private:
  TKuraSession session_;
};

}  // namespace kura::bench
