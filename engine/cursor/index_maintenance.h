#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/cursor/change_undo.h"
#include "engine/cursor/table_index.h"

namespace kura {

// Every index of an open table (primary first) as record changes maintain them, each
// with its key layout and tree. The objects follow the index file's definitions: they are
// made again when the definitions changed since the last change.
class TTableIndexes {
 public:
  // `table` and `fields` must outlive the object.
  TTableIndexes(TDataTable& table, const TRecordFields& fields);

  // The indexes as the file defines them now, primary first in slot order.
  const std::vector<std::unique_ptr<TTableIndex>>& Current();

  // Raises 9729 naming the first unique index ("Primary" for the primary index) that holds
  // the key of `record` already. For an update, `before` is the record as stored: indexes
  // whose key did not change are not searched.
  void CheckUnique(std::span<const std::uint8_t> record, std::span<const std::uint8_t> before = {});
  // Insert and delete the record's key in every index; each step done is added to `undo`.
  void InsertKeys(std::span<const std::uint8_t> record, std::uint32_t slot, TChangeUndo& undo);
  void DeleteKeys(std::span<const std::uint8_t> record, std::uint32_t slot, TChangeUndo& undo);
  // Replaces the keys that changed; returns whether any did.
  bool ReplaceKeys(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, std::uint32_t slot,
                   TChangeUndo& undo);

 private:
  TDataTable& table_;
  const TRecordFields& fields_;
  std::vector<std::unique_ptr<TTableIndex>> indexes_;
};

}  // namespace kura
