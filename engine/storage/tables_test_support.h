#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_table.h"
#include "engine/storage/lock_retry.h"
#include "engine/storage/table_definition.h"

// Tables for the table and directory tests and their helper process.
namespace kura::table_test {

// A table of a name (String 20), a count (Integer), a serial number (AutoInc) and, unless
// left out, notes (Memo, so the table has a BLOB file).
TTableDefinition SampleDefinition(bool withBlob = true);

// Gives every table lock of the engine (read, write, transaction) and the session's record
// locks `rule`; the engine must be inactive.
void UseLockRetries(TDataEngine& engine, const TLockRetryRule& rule);

// Appends one record holding `count`, as a cursor's insert does: under the write lock, in
// a new slot, with the next RecordID, written through FlushChange. Returns the slot.
std::uint32_t AppendRecord(TDataTable& table, std::int32_t count);

// The count stored in the record of `slot` (read through the cache).
std::int32_t CountInSlot(TDataTable& table, std::uint32_t slot);

// Creates `name` in `directory` from SampleDefinition and closes it again.
void CreateSampleTable(TDataDirectory& directory, const std::string& name, bool withBlob = true);

}  // namespace kura::table_test
