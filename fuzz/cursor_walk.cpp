/*
 * Counts records by moving a cursor from First or Last with Next or Prior until a call returns a
 * nonzero code or limit is reached.
 */
#include "fuzz/cursor_walk.h"

#include <vector>

namespace kura::fuzz {

std::int32_t WalkCursor(TDataCursor& cursor, bool forward, std::int32_t limit) {
  forward ? cursor.First() : cursor.Last();
  std::vector<std::uint8_t> record(cursor.RecordSize());
  std::int32_t count = 0;
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0 && count < limit;
       code = forward ? cursor.Next(record) : cursor.Prior(record)) {
    ++count;
  }
  return count;
}

}  // namespace kura::fuzz
