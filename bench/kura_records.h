#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "bench/sample_records.h"
#include "bench/workload.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"

// The workload on Kura: the records table with its primary index on Id and the secondary
// index "Name", written through a cursor in a table mode, and the reads.
namespace kura::bench {

// Settings of the process's one engine, made before its first session: the cache budget
// of the comparison.
void ConfigureKuraEngine(TDataEngine& engine);

// A session of the engine with a database directory open, freed with the object.
class TKuraSession {
 public:
  TKuraSession(TDataEngine& engine, const std::string& directory);
  ~TKuraSession();
  TKuraSession(const TKuraSession&) = delete;
  TKuraSession& operator=(const TKuraSession&) = delete;

  TDataDirectory& Directory() const noexcept { return *directory_; }

 private:
  TDataEngine& engine_;
  TDataSession* session_ = nullptr;
  TDataDirectory* directory_ = nullptr;
};

// A new table "Records" (with the Memo field "Note" for records with notes) in the
// directory and a cursor on it in the mode: exclusive (changes cached until the close),
// shared (each change written at once) or shared inside one transaction of the directory.
class TKuraWriter {
 public:
  TKuraWriter(TDataEngine& engine, const std::string& directory, TWriteMode mode, TRecordShape shape);

  void Insert(std::span<const TSampleRecord> records);
  // Closes the cursor and with it the table, writing what is cached.
  void Close();

 private:
  TWriteMode mode_;
  TRecordShape shape_;
  TKuraSession session_;
  TDataCursor cursor_;
};

// Cursors on a filled table opened shared (the session's default change detection): one
// in the primary index, one in "Name", one in natural order.
class TKuraReader {
 public:
  TKuraReader(TDataEngine& engine, const std::string& directory);

  // Every record in name order.
  TRecordDigest ScanByName();
  // The record of each key; a missing one raises std::runtime_error.
  TRecordDigest Lookup(std::span<const std::int32_t> keys);
  std::int64_t Count();
  // The records of the name, then those of the id range, each through a filter of the
  // cursor in the primary index, added, activated and removed again.
  TRecordDigest FilterIndexed(const TFilterConditions& conditions);
  // The records above the amount, through a filter of the cursor in natural order.
  TRecordDigest FilterScan(const TFilterConditions& conditions);

 private:
  TKuraSession session_;
  // Declared after the session: closed before it goes.
  TDataCursor byName_;
  TDataCursor byId_;
  TDataCursor natural_;
};

}  // namespace kura::bench
