#include "engine/cursor/text_index_maintenance.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kura {

bool HasTextIndex(const TDataTable& table) {
  return std::ranges::any_of(table.IndexFile().TextIndexDescriptorBytes(), [](std::uint8_t byte) { return byte != 0; });
}

void MaintainTextIndex(TDataTable& table, std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint32_t) {
  if (!HasTextIndex(table)) return;
  throw std::runtime_error("records of the table '" + table.TableName() +
                           "' cannot be changed: its full-text index cannot be maintained yet");
}

}  // namespace kura
