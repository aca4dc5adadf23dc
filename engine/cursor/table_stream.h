#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/maintenance_progress.h"

// Table streams: a table's field definitions and records as one byte stream, which an
// equal table loads back.
namespace kura {

// The engine version a stream names.
inline constexpr std::uint64_t kStreamEngineVersion = 10000;

// Writes the engine's signature digest, the version, the cursor's field definitions and
// then its visible records in its current order; with `restoring` each record is preceded
// by its RecordID, RecordHash and status, so that loading keeps them. Returns the number
// of records written. Progress counts the records written.
std::uint32_t SaveToStream(TDataCursor& cursor, std::ostream& out, bool restoring,
                           const TMaintenanceCallbacks& callbacks = {});

// Appends the records of a stream to the cursor's table through InsertRecord (with
// `restoring`, keeping their RecordIDs and AutoInc values). A stream of another engine or
// version, with other field definitions or with a bad value raises 11312 naming what is
// wrong; the records before the bad one stay. Returns the number of records loaded.
// Progress counts the bytes read, when the stream can tell its length.
std::uint32_t LoadFromStream(TDataCursor& cursor, std::istream& in, bool restoring,
                             const TMaintenanceCallbacks& callbacks = {});

}  // namespace kura
