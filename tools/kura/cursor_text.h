#pragma once

#include <ostream>
#include <span>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/field_descriptor.h"

// A cursor's records as lines of the tab-separated text format (docs/kura-text-format.md),
// as `kura dump` and `kura sql` write them.
namespace kura::tool {

// Writes the header line naming `fields`, then one line per record of the cursor from its
// first on, each holding the values of `fields` in the order given. Each field is read by
// its number in the cursor's records and named by its name.
void WriteCursorText(TDataCursor& cursor, std::span<const TFieldDescriptor> fields, std::ostream& out);

}  // namespace kura::tool
