/*
 * Record changes to a table whose full-text slot names fields are refused with an exception,
 * before their commit; tables whose text descriptor names no fields pass untouched.
 */
#include "engine/cursor/text_index_maintenance.h"

#include <stdexcept>
#include <string>

namespace kura {

bool HasTextIndex(const TDataTable& table) {
  return table.IndexFile().Descriptor(kTextIndexSlot).fieldCount != 0;
}

void MaintainTextIndex(TDataTable& table, std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint32_t) {
  if (!HasTextIndex(table)) return;
  throw std::runtime_error("records of the table '" + table.TableName() +
                           "' cannot be changed: its full-text index cannot be maintained yet");
}

}  // namespace kura
