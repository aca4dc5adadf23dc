// The index stage of verifying and repairing a table.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/change_undo.h"
#include "engine/cursor/index_maintenance.h"
#include "engine/cursor/table_index.h"
#include "engine/cursor/verify_pass.h"
#include "engine/storage/blobs/blob_chain.h"
#include "engine/storage/blobs/blob_slot.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/index/index_check.h"
#include "engine/storage/index/index_definition_checks.h"

namespace kura {
namespace {

// The log names this many problems of the indexes; the rest are counted.
constexpr std::size_t kMaxListedProblems = 10;

// A record image as the key builders read it.
std::vector<std::uint8_t> RecordImage(const TVerifyPass& pass, std::uint32_t slot) {
  std::vector<std::uint8_t> record = SlotBytes(pass.table, slot);
  record.resize(pass.fields.InMemoryRecordSize());
  return record;
}

// The entries of every tree against the live records: each names a live record, none
// twice, with the key the record gives. With the entry counts equal to the live records
// (checked with the trees), every live record is in every index.
void AddEntryProblems(const TVerifyPass& pass, std::vector<std::unique_ptr<TTableIndex>>& indexes,
                      std::vector<std::string>& problems) {
  for (const std::unique_ptr<TTableIndex>& index : indexes) {
    const std::string label = IndexLabel(index->Descriptor(), index->Slot());
    TRecordsBitmap seen(pass.liveRecords.Size());
    TIndexTree& tree = index->Tree();
    for (TIndexPosition position = tree.First(); position.Valid(); position = tree.Next(position)) {
      const auto record = static_cast<std::int32_t>(position.recordNumber);
      const std::string entry = label + ": the entry for record " + std::to_string(record);
      if (!pass.liveRecords.Test(record)) {
        problems.push_back(entry + " names no live record");
      } else if (seen.Test(record)) {
        problems.push_back(entry + " is there twice");
      } else {
        seen.Include(record);
        if (tree.KeyAt(position) != index->KeyOf(RecordImage(pass, position.recordNumber))) {
          problems.push_back(entry + " holds another key than the record gives");
        }
      }
      if (problems.size() > kMaxListedProblems) return;
    }
  }
}

// Everything that keeps the index file from matching the records: its header's page
// numbers and its definitions, its trees and free list (record numbers within the record
// slots, as many entries per index as live records), then the entries themselves. The
// full-text slot is the headers stage's.
std::vector<std::string> IndexProblems(TVerifyPass& pass) {
  TIndexFile& file = pass.table.IndexFile();
  std::vector<std::string> problems = file.PageNumberProblems();
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= file.SecondaryIndexCount(); ++slot) {
    std::ranges::move(file.DefinitionProblems(slot, pass.fields.Fields()), std::back_inserter(problems));
  }
  if (!problems.empty()) return problems;
  std::vector<std::unique_ptr<TTableIndex>> indexes;
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= file.SecondaryIndexCount(); ++slot) {
    indexes.push_back(std::make_unique<TTableIndex>(pass.table, pass.fields, slot));
  }
  try {
    problems = CheckIndexFile(file, {.comparisonOf = [&](std::uint8_t slot) { return KeyComparisonOf(indexes[slot]->Layout()); },
                                     .recordSlots = pass.Slots(),
                                     .recordCount = static_cast<std::uint32_t>(pass.liveRecords.CountSet())});
    if (problems.empty()) AddEntryProblems(pass, indexes, problems);
  } catch (const EKuraEngineError& error) {
    problems.emplace_back(error.what());
  }
  return problems;
}

// A record whose keys cannot enter the indexes (a duplicate in a unique index) leaves the
// table: its BLOB chains are freed and its slot joins the free chain.
void RemoveRecord(TVerifyPass& pass, std::uint32_t slot, std::span<std::uint8_t> record) {
  TDataTable& table = pass.table;
  for (const TFieldDescriptor& field : pass.fields.Fields()) {
    if (field.computed || !IsBlobType(field.type) || table.BlobFile() == nullptr) continue;
    const TBlobSlot blob = ReadBlobSlot(record, field);
    if (blob.reference.firstBlock == 0) continue;
    TBlobChains chains(*table.BlobFile());
    chains.Free(chains.Collect(blob.reference), static_cast<std::int32_t>(table.TakeBlobID()));
  }
  ReleaseRecordSlot(table.DataFile().Header(), slot, record);
  table.DataFile().MarkHeaderChanged();
  WriteSlot(table, slot, std::span(record).first(pass.fields.RecordSize()));
  pass.liveRecords.Exclude(static_cast<std::int32_t>(slot));
}

// Every index emptied and filled again from the live records in slot order.
void RebuildIndexes(TVerifyPass& pass) {
  pass.table.IndexFile().EmptyIndexFile();
  TTableIndexes indexes(pass.table, pass.fields);
  for (std::int32_t slot = 0; pass.liveRecords.FindNext(slot);) {
    const auto number = static_cast<std::uint32_t>(slot);
    std::vector<std::uint8_t> record = RecordImage(pass, number);
    TChangeUndo undo;
    try {
      // Searched first, so that the message names the index as record changes name it.
      indexes.CheckUnique(record);
      indexes.InsertKeys(record, number, undo);
    } catch (const EKuraEngineError& error) {
      undo.Run();
      pass.log.RebuildError(number, error.what());
      RemoveRecord(pass, number, record);
    }
    pass.ReportProgress(std::uint64_t{pass.Slots()} + number);
  }
}

}  // namespace

void CheckIndexes(TVerifyPass& pass) {
  pass.log.Indexes();
  const std::vector<std::string> problems = IndexProblems(pass);
  if (!problems.empty()) {
    pass.log.IndexesInvalid();
    for (std::size_t i = 0; i < problems.size() && i < kMaxListedProblems; ++i) pass.log.Note("  " + problems[i]);
    if (problems.size() > kMaxListedProblems) pass.log.Note("  and more");
  }
  if (pass.repair && (!problems.empty() || pass.forceIndexRebuild)) RebuildIndexes(pass);
}

}  // namespace kura
