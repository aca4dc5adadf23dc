#pragma once

#include "engine/storage/cache/buffered_file.h"
#include "engine/storage/cache/buffered_file_owner.h"

namespace kura {

// The files of one table that a flush writes.
struct TTableFiles {
  TBufferedFile& data;
  TBufferedFile* index = nullptr;
  // Only when the table has BLOB fields.
  TBufferedFile* blob = nullptr;
};

struct TTableFlushRequest {
  bool shrinkCaches = false;
  bool forceDataHeader = false;
  bool forceDiskFlush = false;
  bool forceBlobHeader = false;
  bool forceIndexHeader = false;
};

// Writes a table's changes, the rule by which the table object writes itself:
// - a read-only table writes nothing;
// - inside a transaction nothing is written: each forced header is only marked changed;
// - otherwise each file writes its dirty buffers (a pinned dirty buffer is the corrupt-buffer
//   error), then its header when forced, when buffers were written or when marked changed,
//   then its changed descriptors; a file that wrote anything is flushed to disk when
//   `forceDiskFlush` or the session's ForceBufferFlush asks; caches are shrunk on request;
// - when the index or BLOB header was written and the data header was not, the data header
//   is written too, so that its change counter stamps every change of the table.
// Returns whether anything was written.
bool FlushTable(TBufferedFileOwner& table, const TTableFiles& files, const TTableFlushRequest& request);

}  // namespace kura
