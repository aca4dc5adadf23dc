#pragma once

#include <string_view>

#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/table_definition.h"

// The table the engine targets and their seeds start from.
namespace kura::fuzz {

// Fields of most types (AutoInc, texts, numbers, dates and times, Boolean, BCD, LargeInt,
// Memo) with small index pages and BLOB blocks, so that a few records make several pages
// and block chains; a primary index and secondary ones that are unique, case-insensitive,
// descending, compound and compressed. With `encrypted`, under kFuzzPassword.
TTableDefinition SampleDefinition(bool encrypted = false);

// Creates the table `name` in `database` from SampleDefinition, replacing one of that name,
// and inserts `recordCount` sample records through a cursor: NULLs, Japanese texts, Memo
// values of several blocks among them.
void CreateSampleTable(TDataDirectory& database, std::string_view name, int recordCount, bool encrypted = false);

}  // namespace kura::fuzz
