#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/common/records_bitmap.h"
#include "engine/cursor/maintenance_log.h"
#include "engine/cursor/maintenance_progress.h"
#include "engine/storage/keys/field_values.h"
#include "engine/storage/tables/data_table.h"

// The stages of one verify or repair pass over a table held exclusively (table_verify.h
// drives them in this order). A verify reads only; a repair mends in the table's caches,
// which reach the files when the table closes.
namespace kura {

struct TVerifyPass {
  TDataTable& table;
  const TRecordFields& fields;
  TMaintenanceLog& log;
  TProgressReporter& progress;
  bool repair = false;
  bool forceIndexRebuild = false;
  // The live record slots, found by the records stage.
  TRecordsBitmap liveRecords{};

  std::uint32_t Slots() const { return table.DataFile().SlotCount(); }
  // Progress counts every slot twice: once checked, once in the indexes.
  void ReportProgress(std::uint64_t done) { progress.Report(done, 2 * std::uint64_t{Slots()}); }
};

// The data and BLOB headers against their files, the index definitions and the full-text
// parameters. Afterwards the headers in memory count the slots and blocks the files hold
// (a repair keeps that), so that the later stages read every one.
void CheckHeaders(TVerifyPass& pass);

// Every record slot: RecordID, record hash and BLOB chains; then what the headers derive
// from the records (record count, last RecordID and AutoInc value, the free record chain,
// the free block list). A repair gives records new RecordIDs and hashes and writes the BLOB
// values it could recover into new chains (the rest become NULL).
void CheckRecords(TVerifyPass& pass);

// Every index tree and its entries against the live records; when they do not match (or a
// rebuild is forced) a repair rebuilds every index from the records.
void CheckIndexes(TVerifyPass& pass);

// A record slot's bytes as the cache holds them, and written back into the cache.
std::vector<std::uint8_t> SlotBytes(TDataTable& table, std::uint32_t slot);
void WriteSlot(TDataTable& table, std::uint32_t slot, std::span<const std::uint8_t> bytes);

}  // namespace kura
