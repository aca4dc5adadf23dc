#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>

// The calls a cursor makes around its record changes: triggers before and after every
// insert, update and delete, and an error handler that decides what a failed change does.
// The engine holds the handlers every cursor calls (TDataEngine::SetChangeHooks; the engine
// component registers its own); a cursor may have its own instead, and cursors with
// triggers switched off call neither.
namespace kura {

class TDataCursor;

enum class TTriggerKind : std::uint8_t {
  tkBeforeInsert = 0,
  tkAfterInsert = 1,
  tkBeforeUpdate = 2,
  tkAfterUpdate = 3,
  tkBeforeDelete = 4,
  tkAfterDelete = 5,
};

enum class TChangeErrorKind : std::uint8_t { ekInsert = 0, ekUpdate = 1, ekDelete = 3 };

// The error handler's answer: the error propagates, the change ends quietly
// (EChangeAborted), or the change runs again from its before trigger.
enum class TDataAction : std::uint8_t { daFail = 0, daAbort = 1, daRetry = 2 };

struct TTriggerCall {
  TTriggerKind kind;
  // Its directory and session are the cursor's.
  TDataCursor& cursor;
  // The record before the change; all zero for an insert.
  std::span<const std::uint8_t> oldRecord;
  // The record to be written (before triggers may change its fields: the change writes what
  // they leave) or as written; for a delete, the record deleted (before) or an empty one.
  std::span<std::uint8_t> newRecord;
  // The record slot; -1 before an insert.
  std::int32_t recordNumber;
};

struct TChangeErrorCall {
  TChangeErrorKind kind;
  TDataCursor& cursor;
  std::exception_ptr error;
  // The caller's record of an insert or update (a retry writes what the handler leaves in
  // it), the record to delete for a delete.
  std::span<std::uint8_t> record;
  // The record slot; -1 for an insert.
  std::int32_t recordNumber;
};

struct TChangeHooks {
  // Exceptions a trigger raises fail the change like any other error (a failing after
  // trigger fails it after it was made).
  std::function<void(const TTriggerCall& call)> trigger;
  std::function<TDataAction(const TChangeErrorCall& call)> error;
};

// A change the error handler ended with daAbort: nothing was changed (unless only the after
// trigger failed), and callers end the operation quietly.
class EChangeAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "the record change was aborted"; }
};

}  // namespace kura
