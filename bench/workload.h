#pragma once

#include <cstddef>
#include <string_view>

// What both engines are asked to do, and on what terms.
namespace kura::bench {

// Benchmarks are named "<work>/<engine>".
inline constexpr std::string_view kKuraName = "kura";
inline constexpr std::string_view kSqliteName = "sqlite";

inline constexpr std::size_t kRecordCount = 100000;
inline constexpr std::size_t kLookupCount = 10000;
// Table sizes of the scaling run.
inline constexpr std::size_t kScaleCounts[] = {10000, 100000, 1000000};

// The cache memory each engine may use for the table: SQLite's page cache of the
// connection, Kura's data and index caches of the table (half each).
inline constexpr std::size_t kCacheBytes = std::size_t{2} << 20;

// How the records reach the files.
enum class TWriteMode {
  // The only user: changes stay in the caches until they need room or the table closes;
  // nothing is forced to disk.
  wmExclusive,
  // Other users may look: every change is written to the files (to the operating
  // system, not forced to disk) before the next begins.
  wmShared,
  // Other users may look, but all records go in as one transaction: the changes wait in
  // the caches until the commit writes them.
  wmTransaction,
};

// What each record holds besides its four values.
enum class TRecordShape {
  rsPlain,
  // A 200-byte text (Kura: a Memo field in the BLOB file; SQLite: a TEXT column).
  rsWithNote,
  // The record's category (Kura: an Integer field "Category"; SQLite: an INTEGER column),
  // in no index, for the queries that group.
  rsWithCategory,
};

}  // namespace kura::bench
