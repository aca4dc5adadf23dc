#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "bench/sample_records.h"
#include "bench/sqlite_database.h"
#include "bench/workload.h"

// The workload on SQLite: the records table with the same two indexes as Kura's, written
// in the durability of a Kura write mode, and the reads.
namespace kura::bench {

// Gives the connection the cache memory of the comparison (kCacheBytes).
void LimitCache(TSqliteDatabase& database);

// A new database file with the empty table (with the TEXT column "note" for records with
// notes) and its indexes, connected and set up for the mode; the insert statement is
// prepared.
class TSqliteWriter {
 public:
  TSqliteWriter(const std::string& path, TWriteMode mode, TRecordShape shape);

  void Insert(std::span<const TSampleRecord> records);
  // Commits what is pending and closes the connection.
  void Close();

 private:
  TWriteMode mode_;
  TRecordShape shape_;
  // Empty once closed.
  std::optional<TSqliteDatabase> database_;
  std::optional<TSqliteStatement> insert_;
};

// A connection to a filled database with the read statements prepared; each read runs in
// one read transaction.
class TSqliteReader {
 public:
  explicit TSqliteReader(const std::string& path);

  // Every record in name order.
  TRecordDigest ScanByName();
  // The record of each key; a missing one raises std::runtime_error.
  TRecordDigest Lookup(std::span<const std::int32_t> keys);
  std::int64_t Count();
  // The rows of the name, then those of the id range in id order, each by a SELECT with
  // its WHERE, compiled for the call as Kura's filters are.
  TRecordDigest FilterIndexed(const TFilterConditions& conditions);
  // The rows above the amount, in insertion order, likewise.
  TRecordDigest FilterScan(const TFilterConditions& conditions);

 private:
  TSqliteDatabase database_;
  TSqliteStatement scan_;
  TSqliteStatement lookup_;
  TSqliteStatement count_;
};

}  // namespace kura::bench
