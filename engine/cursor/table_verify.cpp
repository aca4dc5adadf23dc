#include "engine/cursor/table_verify.h"

#include <stdexcept>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/text_index_maintenance.h"
#include "engine/cursor/verify_pass.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

std::uint32_t RunPass(TDataDirectory& directory, std::string_view tableName, bool repair, bool forceIndexRebuild,
                      const TMaintenanceCallbacks& callbacks) {
  TDataCursor cursor(directory);
  cursor.OpenCursor(tableName, {.exclusive = true, .maintenance = true});
  TDataTable& table = cursor.Table();
  if (repair && cursor.ReadOnly()) {
    directory.Engine().RaiseEngineError(kErrAccessDenied, {.table = table.TableName()});
  }
  // A damaged full-text descriptor is mended; a sound one would lose its words.
  if (repair && HasTextIndex(table) && table.IndexFile().TextIndexProblems().empty()) {
    throw std::runtime_error("the table '" + table.TableName() +
                             "' cannot be repaired: its full-text index cannot be rebuilt yet");
  }
  TMaintenanceLog log(callbacks.log, repair);
  TProgressReporter progress(callbacks.progress, directory.Session().ProgressSteps());
  TVerifyPass pass{.table = table,
                   .fields = cursor.Fields(),
                   .log = log,
                   .progress = progress,
                   .repair = repair,
                   .forceIndexRebuild = forceIndexRebuild};
  log.Started(tableName);
  CheckHeaders(pass);
  CheckRecords(pass);
  CheckIndexes(pass);
  cursor.CloseCursor();
  progress.Finish();
  return log.Problems();
}

}  // namespace

std::vector<std::uint8_t> SlotBytes(TDataTable& table, std::uint32_t slot) {
  const TBufferLookup lookup = table.DataFile().GetBuffer(slot);
  // Only a shared table meets other users' changes; the pass holds its table exclusively.
  if (!lookup.ok) throw std::logic_error("an exclusive table changed on disk");
  const TBufferPin pin(lookup.buffer);
  return {pin->Content().begin(), pin->Content().end()};
}

void WriteSlot(TDataTable& table, std::uint32_t slot, std::span<const std::uint8_t> bytes) {
  const TBufferLookup lookup = table.DataFile().GetBuffer(slot);
  if (!lookup.ok) throw std::logic_error("an exclusive table changed on disk");
  const TBufferPin pin(lookup.buffer);
  pin->SetContent(bytes);
}

std::uint32_t VerifyTable(TDataDirectory& directory, std::string_view tableName,
                          const TMaintenanceCallbacks& callbacks) {
  return RunPass(directory, tableName, false, false, callbacks);
}

std::uint32_t RepairTable(TDataDirectory& directory, std::string_view tableName, bool forceIndexRebuild,
                          const TMaintenanceCallbacks& callbacks) {
  return RunPass(directory, tableName, true, forceIndexRebuild, callbacks);
}

}  // namespace kura
