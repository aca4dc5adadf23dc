/*
 * Connects the engine's change hooks to the engine component's trigger and error events. For each
 * hook call, it finds or creates wrappers for the cursor's session, directory and record, which
 * are stored as the engine objects' component data. It then binds the record wrapper to the
 * change's images and calls the matching handler. A before trigger binds the record for editing
 * and leaves it bound for the change. An after trigger releases that binding and rebinds. An error
 * event releases the binding unless it asks for a retry.
 */
#include "components/kura_change_events.h"

#include "components/kura_database.h"
#include "components/kura_engine.h"
#include "components/kura_record.h"
#include "components/kura_session.h"
#include "engine/common/cp932_cut.h"
#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"

namespace kura {
namespace {

// Messages reach the engine error as short strings.
constexpr std::size_t kMaxTriggerMessage = 255;

// What a handler sees of the change: the wrappers of the cursor's engine session,
// directory and record. Each engine object keeps its wrapper (only these hooks give the
// engine objects component data) from its first change on.
struct TWrappers {
  TKuraSession& session;
  TKuraDatabase& database;
  TKuraRecord& record;
};

template <typename TWrapper, typename TObject, typename TMake>
TWrapper& WrapperOf(TObject& object, TMake make) {
  // Each wrapper is made once per engine object, so later changes give handlers the same session,
  // database and record objects.
  if (object.ComponentData() == nullptr) object.SetComponentData(make());
  return *static_cast<TWrapper*>(object.ComponentData());
}

TWrappers WrappersOf(TKuraEngine& engine, TDataCursor& cursor) {
  TDataDirectory& directory = cursor.Directory();
  TKuraSession& session =
      WrapperOf<TKuraSession>(directory.Session(), [&] { return AttachSession(engine, directory.Session()); });
  TKuraDatabase& database =
      WrapperOf<TKuraDatabase>(directory, [&] { return AttachDatabase(session, directory); });
  TKuraRecord& record = WrapperOf<TKuraRecord>(cursor, [] { return std::make_shared<TKuraRecord>(); });
  return {session, database, record};
}

// Null while no change on this cursor has needed a wrapper.
TKuraRecord* RecordOf(const TDataCursor& cursor) { return static_cast<TKuraRecord*>(cursor.ComponentData()); }

const TTriggerEvent& TriggerEventOf(const TKuraChangeEvents& events, TTriggerKind kind) {
  switch (kind) {
    case TTriggerKind::tkBeforeInsert: return events.BeforeInsertTrigger;
    case TTriggerKind::tkAfterInsert: return events.AfterInsertTrigger;
    case TTriggerKind::tkBeforeUpdate: return events.BeforeUpdateTrigger;
    case TTriggerKind::tkAfterUpdate: return events.AfterUpdateTrigger;
    case TTriggerKind::tkBeforeDelete: return events.BeforeDeleteTrigger;
    case TTriggerKind::tkAfterDelete: break;
  }
  // AfterDelete leaves the switch, so it and any value outside the enum get the after-delete
  // handler.
  return events.AfterDeleteTrigger;
}

const TErrorEvent& ErrorEventOf(const TKuraChangeEvents& events, TChangeErrorKind kind) {
  switch (kind) {
    case TChangeErrorKind::ekInsert: return events.OnInsertError;
    case TChangeErrorKind::ekUpdate: return events.OnUpdateError;
    case TChangeErrorKind::ekDelete: break;
  }
  return events.OnDeleteError;
}

bool IsBefore(TTriggerKind kind) {
  return kind == TTriggerKind::tkBeforeInsert || kind == TTriggerKind::tkBeforeUpdate ||
         kind == TTriggerKind::tkBeforeDelete;
}

void CallTrigger(TKuraEngine& engine, const TTriggerCall& call) {
  const TKuraChangeEvents& events = engine;
  const TTriggerEvent& event = TriggerEventOf(events, call.kind);
  // With no trigger handler set, no wrappers are made at all. With any one set, wrappers are made
  // for every change, even when this kind has no handler.
  const bool any = events.BeforeInsertTrigger || events.AfterInsertTrigger || events.BeforeUpdateTrigger ||
                   events.AfterUpdateTrigger || events.BeforeDeleteTrigger || events.AfterDeleteTrigger;
  if (!any) return;
  const TWrappers wrappers = WrappersOf(engine, call.cursor);
  if (IsBefore(call.kind)) {
    if (!event) return;
    // What the handler writes goes into the image the change writes.
    if (!wrappers.record.Editing()) {
      wrappers.record.Bind(call.cursor, call.recordNumber, call.newRecord, call.oldRecord, true);
    }
    try {
      event(engine, wrappers.session, wrappers.database, call.cursor.TableName(), wrappers.record);
    } catch (...) {
      // A raising handler drops the binding before its error goes on, so the next change binds
      // afresh.
      wrappers.record.Release();
      throw;
    }
    return;
  }
  // The binding left by the before trigger is dropped once the change is done, even when no after
  // handler is set.
  wrappers.record.Release();
  if (!event) return;
  wrappers.record.Bind(call.cursor, call.recordNumber, call.newRecord, call.oldRecord, false);
  event(engine, wrappers.session, wrappers.database, call.cursor.TableName(), wrappers.record);
}

TDataAction CallErrorEvent(TKuraEngine& engine, const TChangeErrorCall& call) {
  const TKuraChangeEvents& events = engine;
  // daFail is the result when no handler is set or the handler leaves it, and the error then goes
  // on.
  TDataAction action = TDataAction::daFail;
  const TErrorEvent& event = ErrorEventOf(events, call.kind);
  if (event) {
    const TWrappers wrappers = WrappersOf(engine, call.cursor);
    // The failed change's record serves as both the new and the old image.
    if (!wrappers.record.Editing()) wrappers.record.Bind(call.cursor, call.recordNumber, call.record, call.record, true);
    try {
      // Rethrowing is how the std::exception a handler receives is taken out of the exception_ptr.
      std::rethrow_exception(call.error);
    } catch (const std::exception& error) {
      event(engine, wrappers.session, wrappers.database, call.cursor.TableName(), wrappers.record, error, action);
    } catch (...) {
      // Not an exception object: nothing a handler could be shown; the error goes on.
    }
  }
  // A retry keeps the record bound for the next attempt.
  if (action != TDataAction::daRetry) {
    // RecordOf makes no wrapper, so nothing is created when no handler ran. A binding left by a
    // before trigger is also released here.
    if (TKuraRecord* record = RecordOf(call.cursor)) record->Release();
  }
  return action;
}

}  // namespace

TChangeHooks ChangeHooksOf(TKuraEngine& engine) {
  return TChangeHooks{
      .trigger =
          [&engine](const TTriggerCall& call) {
            try {
              CallTrigger(engine, call);
            } catch (const EKuraEngineError&) {
              throw;
            } catch (const std::exception& error) {
              // The handler's message is cut to fit the engine error's short string and raised
              // with the cursor's table name.
              call.cursor.Directory().Engine().Errors().RaiseEngineError(
                  kErrTrigger, {.table = call.cursor.TableName(),
                                .message = std::string(CutCp932(error.what(), kMaxTriggerMessage))});
            }
          },
      .error = [&engine](const TChangeErrorCall& call) { return CallErrorEvent(engine, call); },
  };
}

}  // namespace kura
