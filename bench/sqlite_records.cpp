#include "bench/sqlite_records.h"

#include <stdexcept>

namespace kura::bench {
namespace {

// INT (not INTEGER) PRIMARY KEY keeps the rowid table apart from a unique index on id:
// records in insertion order plus two index b-trees, as Kura's data file with its
// primary and secondary index.
constexpr std::string_view kSchema =
    "CREATE TABLE records(id INT NOT NULL PRIMARY KEY, name TEXT, amount REAL, day INTEGER);"
    "CREATE INDEX records_name ON records(name);";
constexpr std::string_view kSchemaWithNote =
    "CREATE TABLE records(id INT NOT NULL PRIMARY KEY, name TEXT, amount REAL, day INTEGER, note TEXT);"
    "CREATE INDEX records_name ON records(name);";
constexpr std::string_view kSchemaWithCategory =
    "CREATE TABLE records(id INT NOT NULL PRIMARY KEY, name TEXT, amount REAL, day INTEGER, category INTEGER);"
    "CREATE INDEX records_name ON records(name);";
constexpr std::string_view kPrimaryIndex = "sqlite_autoindex_records_1";
constexpr std::string_view kNameIndex = "records_name";

constexpr std::string_view kInsert = "INSERT INTO records(id, name, amount, day) VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view kInsertWithNote =
    "INSERT INTO records(id, name, amount, day, note) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kInsertWithCategory =
    "INSERT INTO records(id, name, amount, day, category) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kScan = "SELECT id, name, amount, day FROM records ORDER BY name";
constexpr std::string_view kLookup = "SELECT id, name, amount, day FROM records WHERE id = ?1";
constexpr std::string_view kCount = "SELECT count(*) FROM records";
constexpr std::string_view kFilterByName = "SELECT id, name, amount, day FROM records WHERE name = ?1";
constexpr std::string_view kFilterById =
    "SELECT id, name, amount, day FROM records WHERE id BETWEEN ?1 AND ?2 ORDER BY id";
constexpr std::string_view kFilterByAmount = "SELECT id, name, amount, day FROM records WHERE amount > ?1";

// The same cache memory as Kura's data and index caches together (negative: KiB).
const std::string kCacheSize = "PRAGMA cache_size = -" + std::to_string(kCacheBytes / 1024) + ";";

void AddRow(const TSqliteStatement& statement, TRecordDigest& digest) {
  digest.Add(static_cast<std::int32_t>(statement.Integer(0)), statement.Text(1), statement.Real(2),
             static_cast<std::int32_t>(statement.Integer(3)));
}

// Refuses a plan that would not read through the index the comparison is about.
void RequireIndex(TSqliteDatabase& database, std::string_view sql, std::string_view index) {
  const std::string plan = database.QueryPlan(sql);
  if (plan.find("INDEX " + std::string(index)) == std::string::npos) {
    throw std::runtime_error("SQLite does not use " + std::string(index) + " for " + std::string(sql) + ": " + plan);
  }
}

// Refuses a plan that reads through an index or sorts: the scan must read the table in
// insertion order.
void RequireTableScan(TSqliteDatabase& database, std::string_view sql) {
  const std::string plan = database.QueryPlan(sql);
  if (plan.find("SCAN records") == std::string::npos || plan.find("INDEX") != std::string::npos ||
      plan.find("B-TREE") != std::string::npos) {
    throw std::runtime_error("SQLite does not scan the table for " + std::string(sql) + ": " + plan);
  }
}

// Every row of the statement, which is then done.
void AddRows(TSqliteStatement& statement, TRecordDigest& digest) {
  while (statement.Step()) AddRow(statement, digest);
}

std::string_view SchemaOf(TRecordShape shape) {
  switch (shape) {
    case TRecordShape::rsWithNote:
      return kSchemaWithNote;
    case TRecordShape::rsWithCategory:
      return kSchemaWithCategory;
    case TRecordShape::rsPlain:
      break;
  }
  return kSchema;
}

std::string_view InsertOf(TRecordShape shape) {
  switch (shape) {
    case TRecordShape::rsWithNote:
      return kInsertWithNote;
    case TRecordShape::rsWithCategory:
      return kInsertWithCategory;
    case TRecordShape::rsPlain:
      break;
  }
  return kInsert;
}

void SetUp(TSqliteDatabase& database, TWriteMode mode, TRecordShape shape) {
  LimitCache(database);
  // No Kura mode forces anything to disk.
  database.Execute("PRAGMA synchronous = OFF;");
  if (mode == TWriteMode::wmExclusive) database.Execute("PRAGMA locking_mode = EXCLUSIVE;");
  database.Execute(std::string(SchemaOf(shape)));
}

}  // namespace

void LimitCache(TSqliteDatabase& database) { database.Execute(kCacheSize); }

TSqliteWriter::TSqliteWriter(const std::string& path, TWriteMode mode, TRecordShape shape)
    : mode_(mode), shape_(shape) {
  database_.emplace(path);
  SetUp(*database_, mode, shape);
  insert_.emplace(*database_, InsertOf(shape));
}

void TSqliteWriter::Insert(std::span<const TSampleRecord> records) {
  // Exclusive and transaction: one transaction, written when the cache needs room and at
  // the commit (under the exclusive or the normal locking mode). Shared: autocommit, one
  // transaction (journal, locks, page writes) per record.
  const bool oneTransaction = mode_ != TWriteMode::wmShared;
  if (oneTransaction) database_->Execute("BEGIN;");
  std::string note;
  for (const TSampleRecord& record : records) {
    insert_->Bind(1, std::int64_t{record.id});
    insert_->Bind(2, std::string_view(record.name));
    insert_->Bind(3, record.amount);
    insert_->Bind(4, std::int64_t{record.day});
    // Bound without a copy: the note stays in place until the step.
    if (shape_ == TRecordShape::rsWithNote) {
      note = NoteOf(record);
      insert_->Bind(5, std::string_view(note));
    }
    if (shape_ == TRecordShape::rsWithCategory) insert_->Bind(5, std::int64_t{CategoryOf(record)});
    insert_->Step();
    insert_->Reset();
  }
  if (oneTransaction) database_->Execute("COMMIT;");
}

void TSqliteWriter::Close() {
  insert_.reset();
  database_.reset();
}

TSqliteReader::TSqliteReader(const std::string& path)
    : database_(path), scan_(database_, kScan), lookup_(database_, kLookup), count_(database_, kCount) {
  LimitCache(database_);
  RequireIndex(database_, kScan, kNameIndex);
  RequireIndex(database_, kLookup, kPrimaryIndex);
  RequireIndex(database_, kFilterByName, kNameIndex);
  RequireIndex(database_, kFilterById, kPrimaryIndex);
  RequireTableScan(database_, kFilterByAmount);
}

TRecordDigest TSqliteReader::ScanByName() {
  TRecordDigest digest;
  AddRows(scan_, digest);
  scan_.Reset();
  return digest;
}

TRecordDigest TSqliteReader::Lookup(std::span<const std::int32_t> keys) {
  // One read transaction: one shared lock and one change check for all keys, as Kura's
  // cursor checks for other users' changes only when it must read from the files.
  database_.Execute("BEGIN;");
  TRecordDigest digest;
  for (const std::int32_t key : keys) {
    lookup_.Bind(1, std::int64_t{key});
    if (!lookup_.Step()) throw std::runtime_error("SQLite lost the record " + std::to_string(key));
    AddRow(lookup_, digest);
    lookup_.Reset();
  }
  database_.Execute("COMMIT;");
  return digest;
}

std::int64_t TSqliteReader::Count() {
  count_.Step();
  const std::int64_t count = count_.Integer(0);
  count_.Reset();
  return count;
}

TRecordDigest TSqliteReader::FilterIndexed(const TFilterConditions& conditions) {
  TRecordDigest digest;
  TSqliteStatement byName(database_, kFilterByName);
  byName.Bind(1, std::string_view(conditions.name));
  AddRows(byName, digest);
  TSqliteStatement byId(database_, kFilterById);
  byId.Bind(1, std::int64_t{conditions.lowId});
  byId.Bind(2, std::int64_t{conditions.highId});
  AddRows(byId, digest);
  return digest;
}

TRecordDigest TSqliteReader::FilterScan(const TFilterConditions& conditions) {
  TRecordDigest digest;
  TSqliteStatement byAmount(database_, kFilterByAmount);
  byAmount.Bind(1, conditions.minAmount);
  AddRows(byAmount, digest);
  return digest;
}

}  // namespace kura::bench
