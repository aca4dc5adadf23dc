#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "engine/storage/locks/lock_retry.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"
#include "engine/storage/tables/data_table.h"
#include "engine/storage/tables/table_definition.h"

// Tables for the table and directory tests and their helper process.
namespace kura::table_test {

// A table of a name (String 20), a count (Integer), a serial number (AutoInc) and, unless
// left out, notes (Memo, so the table has a BLOB file).
TTableDefinition SampleDefinition(bool withBlob = true);

// Gives every table lock of the engine (read, write, transaction) and the session's record
// locks `rule`; the engine must be inactive.
void UseLockRetries(TDataEngine& engine, const TLockRetryRule& rule);

// The engine and the one session of a helper process (created at first use).
class THelperSession {
 public:
  TDataEngine& Engine() noexcept { return engine_; }
  TDataSession& Session();
  // The "retries <wait ms> <retries>" command: every table lock and the session's record
  // locks; it must come before the session is first used.
  std::string Retries(std::istringstream& words);

 private:
  TDataEngine engine_;
  TDataSession* session_ = nullptr;
};

// Appends one record holding `count`, as a cursor's insert does: under the write lock, in
// a new slot, with the next RecordID, written through FlushChange. Returns the slot.
std::uint32_t AppendRecord(TDataTable& table, std::int32_t count);

// The count stored in the record of `slot` (read through the cache).
std::int32_t CountInSlot(TDataTable& table, std::uint32_t slot);

// Creates `name` in `directory` from SampleDefinition and closes it again.
void CreateSampleTable(TDataDirectory& directory, const std::string& name, bool withBlob = true);

}  // namespace kura::table_test
