#include "engine/cursor/table_verify.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/cursor/table_index.h"
#include "engine/cursor/text_index_maintenance.h"
#include "engine/cursor/verify_pass.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// The table of a pass, held exclusively without selecting an index or reading a record
// (its indexes may be damaged); closed again on every path.
class TPassTable {
 public:
  TPassTable(TDataDirectory& directory, std::string_view tableName)
      : directory_(directory), table_(&directory.OpenTable(tableName, true)) {}
  ~TPassTable() {
    if (table_ == nullptr) return;
    try {
      directory_.CloseTable(*table_);
    } catch (const EKuraEngineError&) {
      // The pass failed already; what could not be written stays as it was on disk.
    }
  }
  TPassTable(const TPassTable&) = delete;
  TPassTable& operator=(const TPassTable&) = delete;

  TDataTable& Table() const noexcept { return *table_; }
  // Writes what the pass mended and lets the table go.
  void Close() { directory_.CloseTable(*std::exchange(table_, nullptr)); }

 private:
  TDataDirectory& directory_;
  TDataTable* table_;
};

std::uint32_t RunPass(TDataDirectory& directory, std::string_view tableName, bool repair, bool forceIndexRebuild,
                      const TMaintenanceCallbacks& callbacks) {
  TPassTable held(directory, tableName);
  TDataTable& table = held.Table();
  if (repair && table.ReadOnly()) directory.Engine().RaiseEngineError(kErrAccessDenied, {.table = table.TableName()});
  // A damaged full-text descriptor is mended; a sound one would lose its words.
  if (repair && HasTextIndex(table) && table.IndexFile().TextIndexProblems().empty()) {
    throw std::runtime_error("the table '" + table.TableName() +
                             "' cannot be repaired: its full-text index cannot be rebuilt yet");
  }
  const TRecordFields fields = RecordFieldsOf(table);
  TMaintenanceLog log(callbacks.log, repair);
  TProgressReporter progress(callbacks.progress, directory.Session().ProgressSteps());
  TVerifyPass pass{.table = table,
                   .fields = fields,
                   .log = log,
                   .progress = progress,
                   .repair = repair,
                   .forceIndexRebuild = forceIndexRebuild};
  log.Started(tableName);
  CheckHeaders(pass);
  CheckRecords(pass);
  CheckIndexes(pass);
  held.Close();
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
