#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/common/records_bitmap.h"
#include "engine/cursor/table_index.h"

namespace kura {

// What planning and evaluating a filter read from the filtered table. The cursor provides
// it over its open table.
class TFilterTable {
 public:
  virtual ~TFilterTable() = default;

  virtual const TRecordFields& Fields() const = 0;
  // Every index of the table, primary first, in slot order.
  virtual std::span<const std::unique_ptr<TTableIndex>> Indexes() = 0;
  // Record slots of the table: the size of every record set.
  virtual std::int32_t SlotCount() = 0;
  // The records the table holds (the primary index's entries).
  virtual void CollectLive(TRecordsBitmap& records) = 0;
  virtual std::uint32_t LiveCount() = 0;
  // Hands `visit` the record image of every slot of `candidates` in slot order (empty for
  // a slot that holds no record). The set may change under the visits, behind the slot
  // visited.
  using TCandidateVisitor = std::function<void(std::uint32_t slot, std::span<const std::uint8_t> record)>;
  virtual void ReadCandidates(const TRecordsBitmap& candidates, const TCandidateVisitor& visit) = 0;
  // The text of a Memo field of `record`.
  virtual std::string ReadMemo(std::uint16_t fieldNumber, std::span<const std::uint8_t> record) = 0;
};

}  // namespace kura
