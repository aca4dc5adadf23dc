/*
 * Keeps every index of an open table in step with record inserts, deletes and updates, and checks
 * unique indexes before a change. Current rebuilds the cached TTableIndex objects whenever the
 * index file's count of indexes or any slot's descriptor differs, so each method works on the
 * definitions in force at that moment. Each tree change adds its inverse to a TChangeUndo, so the
 * caller can undo the steps already done.
 */
#include "engine/cursor/index_maintenance.h"

#include <algorithm>
#include <string_view>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/tables/data_directory.h"

namespace kura {
namespace {

// How duplicate-key errors name the primary index, which has no name.
constexpr std::string_view kPrimaryIndexName = "Primary";

}  // namespace

TTableIndexes::TTableIndexes(TDataTable& table, const TRecordFields& fields) : table_(table), fields_(fields) {}

const std::vector<std::unique_ptr<TTableIndex>>& TTableIndexes::Current() {
  const TIndexFile& file = table_.IndexFile();
  // The secondary indexes plus the primary one.
  const std::size_t count = std::size_t{file.SecondaryIndexCount()} + 1;
  // A difference in any slot rebuilds all the objects rather than only that slot's.
  const bool same = indexes_.size() == count && std::ranges::all_of(indexes_, [&](const auto& index) {
                      return index->Descriptor() == file.Descriptor(index->Slot());
                    });
  if (!same) {
    indexes_.clear();
    for (std::size_t slot = kPrimaryIndexSlot; slot < count; ++slot) {
      indexes_.push_back(std::make_unique<TTableIndex>(table_, fields_, static_cast<std::uint8_t>(slot)));
    }
  }
  return indexes_;
}

void TTableIndexes::CheckUnique(std::span<const std::uint8_t> record, std::span<const std::uint8_t> before) {
  for (const auto& index : Current()) {
    if (!index->Descriptor().unique) continue;
    const std::vector<std::uint8_t> key = index->KeyOf(record);
    // On an update, an index whose key is unchanged is skipped; otherwise the record would find
    // its own entry as a duplicate.
    if (!before.empty() && index->Compare(key, index->KeyOf(before), index->KeySize()) == 0) continue;
    // A found seek means an entry already holds this key.
    if (!index->Tree().Seek(key).found) continue;
    const std::string& name = index->Descriptor().name;
    table_.Directory().Engine().RaiseEngineError(
        kErrDuplicateKey,
        {.table = table_.TableName(), .index = index->Slot() == kPrimaryIndexSlot ? std::string(kPrimaryIndexName) : name});
  }
}

void TTableIndexes::InsertKeys(std::span<const std::uint8_t> record, std::uint32_t slot, TChangeUndo& undo) {
  for (const auto& index : Current()) {
    std::vector<std::uint8_t> key = index->KeyOf(record);
    index->Tree().Insert(key, slot);
    // The key is moved into the undo step after the insert, which deletes the same key and slot.
    undo.Add([tree = &index->Tree(), key = std::move(key), slot] { tree->Delete(key, slot); });
  }
}

void TTableIndexes::DeleteKeys(std::span<const std::uint8_t> record, std::uint32_t slot, TChangeUndo& undo) {
  for (const auto& index : Current()) {
    std::vector<std::uint8_t> key = index->KeyOf(record);
    index->Tree().Delete(key, slot);
    // The inverse of a deletion reinserts the same key and slot.
    undo.Add([tree = &index->Tree(), key = std::move(key), slot] { tree->Insert(key, slot); });
  }
}

bool TTableIndexes::ReplaceKeys(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                                std::uint32_t slot, TChangeUndo& undo) {
  bool changed = false;
  for (const auto& index : Current()) {
    std::vector<std::uint8_t> oldKey = index->KeyOf(before);
    std::vector<std::uint8_t> newKey = index->KeyOf(after);
    // Unchanged keys touch neither the tree nor the undo. An update that changes only non-key
    // fields therefore returns false.
    if (oldKey == newKey) continue;
    index->Tree().Replace(oldKey, newKey, slot);
    undo.Add([tree = &index->Tree(), oldKey = std::move(oldKey), newKey = std::move(newKey), slot] {
      // Undo swaps the new key back to the old one for the same slot.
      tree->Replace(newKey, oldKey, slot);
    });
    changed = true;
  }
  return changed;
}

}  // namespace kura
