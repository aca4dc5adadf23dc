#pragma once

#include <exception>
#include <functional>
#include <string>

#include "engine/storage/tables/change_hooks.h"

// The engine component's trigger and error events: what the engine's change hooks call
// for every record change of a cursor with triggers.
namespace kura {

class TKuraDatabase;
class TKuraEngine;
class TKuraRecord;
class TKuraSession;

// Before or after an insert, update or delete: the session and database the change runs
// in (wrappers of the engine's objects), the table and the record. A before handler may
// change the record's fields (the change writes them) or raise to stop the change.
using TTriggerEvent = std::function<void(TKuraEngine& sender, TKuraSession& triggerSession,
                                         TKuraDatabase& triggerDatabase, const std::string& tableName,
                                         TKuraRecord& currentRecord)>;
// An insert, update or delete failed: `action` (starting as daFail) lets the error go on,
// ends the change quietly (daAbort) or runs it again (daRetry).
using TErrorEvent = std::function<void(TKuraEngine& sender, TKuraSession& errorSession, TKuraDatabase& errorDatabase,
                                       const std::string& tableName, TKuraRecord& currentRecord,
                                       const std::exception& error, TDataAction& action)>;

struct TKuraChangeEvents {
  TTriggerEvent BeforeInsertTrigger, AfterInsertTrigger, BeforeUpdateTrigger, AfterUpdateTrigger, BeforeDeleteTrigger,
      AfterDeleteTrigger;
  TErrorEvent OnInsertError, OnUpdateError, OnDeleteError;
};

// The engine's change hooks over the engine component's events. A trigger handler's
// exception that is not an engine error becomes engine error 11314 naming the table.
TChangeHooks ChangeHooksOf(TKuraEngine& engine);

}  // namespace kura
