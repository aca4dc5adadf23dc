#pragma once

#include <string>

#include "bench/kura_records.h"
#include "bench/sample_records.h"
#include "engine/storage/tables/data_engine.h"

// The SQL queries on Kura: each statement prepared and executed through the engine's SQL
// layer and its whole result read, values taken out.
namespace kura::bench {

// Queries of a filled table with categories; the session keeps its result tables in the
// table's directory.
class TKuraQueries {
 public:
  TKuraQueries(TDataEngine& engine, const std::string& directory);

  // Every record, ordered by the unindexed Amount.
  TRecordDigest OrderByAmount();
  // The kTopCount records of the smallest amounts.
  TRecordDigest TopByAmount();
  // Per category: the sum of the amounts and the record count.
  TRecordDigest GroupByCategory();

 private:
  TKuraSession session_;
};

}  // namespace kura::bench
