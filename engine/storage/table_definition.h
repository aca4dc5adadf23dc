#pragma once

#include "engine/storage/table_creation_checks.h"

namespace kura {

// Everything a new table is made from.
struct TTableDefinition {
  // Locale, user versions, description, encryption, page and block sizes, last AutoInc
  // value and fields; checked (and completed) by CheckTableCreation.
  TTableCreationParameters parameters{};
  // An existing table of the name is replaced instead of refused (13060).
  bool overwrite = false;
  // The table's files carry the temporary extensions and vanish with the table's last user.
  bool temporary = false;
};

}  // namespace kura
