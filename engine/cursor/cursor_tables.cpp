// Whole-table operations of a cursor: creating, emptying, deleting and renaming tables.
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/data_cursor.h"

namespace kura {

// Creates through the directory and closes the new table at once, so the cursor stays closed;
// calling this on an open cursor is a programming error, hence std::logic_error instead of an
// engine code.
void TDataCursor::CreateTable(std::string_view tableName, const TTableDefinition& definition) {
  if (IsOpen()) throw std::logic_error("a table is created through a closed cursor");
  directory_.CloseTable(directory_.CreateTable(tableName, definition));
}

void TDataCursor::EmptyTable() {
  RequireOpen();
  // Exclusivity is checked before writability, so a shared read-only cursor gets
  // kErrExclusiveRequired.
  if (!Exclusive()) Raise(kErrExclusiveRequired);
  if (ReadOnly()) Raise(kErrAccessDenied);
  ReleaseRecordLock();
  FreeAllBlobs();
  table_->Empty();
  RebuildVisibleRecords();
  SetEmpty();
}

void TDataCursor::DeleteTable(std::string_view tableName) {
  if (IsOpen()) Raise(kErrTableInUse);
  directory_.DeleteTable(tableName);
}

void TDataCursor::RenameTable(std::string_view tableName, std::string_view newName) {
  if (IsOpen()) Raise(kErrTableInUse);
  directory_.RenameTable(tableName, newName);
}

}  // namespace kura
