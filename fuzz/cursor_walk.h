#pragma once

#include <cstdint>

#include "engine/cursor/data_cursor.h"

namespace kura::fuzz {

// The records the cursor shows from one end towards the other, counting at most `limit`.
std::int32_t WalkCursor(TDataCursor& cursor, bool forward, std::int32_t limit);

}  // namespace kura::fuzz
