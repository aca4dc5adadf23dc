#pragma once

#include <optional>
#include <vector>

#include "engine/storage/formats/table_creation_checks.h"
#include "engine/storage/index/index_descriptor.h"

namespace kura {

// Everything a new table is made from.
struct TTableDefinition {
  // Locale, user versions, description, encryption, page and block sizes, last AutoInc
  // value and fields; checked (and completed) by CheckTableCreation.
  TTableCreationParameters parameters{};
  // The primary index; the default one (RecordID) when none is given.
  std::optional<TIndexDescriptor> primaryIndex{};
  // Up to 30 secondary indexes, in slot order.
  std::vector<TIndexDescriptor> secondaryIndexes{};
  // An existing table of the name is replaced instead of refused (13060).
  bool overwrite = false;
  // The table's files carry the temporary extensions and vanish with the table's last user.
  bool temporary = false;
};

}  // namespace kura
