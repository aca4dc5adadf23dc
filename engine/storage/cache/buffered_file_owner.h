#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/formats/table_cipher.h"
#include "engine/storage/services/engine_services.h"

namespace kura {

// What a table's buffered files need from the table that owns them. The table object
// implements it; the files call back into it from the thread of the table's session.
class TBufferedFileOwner {
 public:
  virtual ~TBufferedFileOwner() = default;

  // The name errors of the table's files carry (the table's, not a file's).
  virtual const std::string& TableName() const = 0;
  // Error raising, the file registry and the cache budgets (MaxTable...BufferSize/Count).
  virtual TEngineServices& Engine() const = 0;
  // The most record slots and the largest file the table may have (the engine's limits).
  virtual std::uint32_t MaxRecordCount() const = 0;
  virtual std::uint64_t MaxTableDataSize() const = 0;
  // Open without sharing: no other user reads the files, so dirty buffers may wait.
  virtual bool Exclusive() const = 0;
  // Inside a transaction nothing is written: caches grow instead and headers are only marked.
  virtual bool InTransaction() const = 0;
  // Some file of the table was opened read-only: table flushes write nothing.
  virtual bool ReadOnly() const = 0;
  // The session's StrictChangeDetection: the cursor operation already holds the table read
  // lock and has checked for changes, so reading a buffer does not check again.
  virtual bool StrictChangeDetection() const = 0;
  // The session's ForceBufferFlush: every table flush that writes ends with a disk flush.
  virtual bool ForceBufferFlush() const = 0;
  // Enciphers and deciphers the table's slots (a plain table's cipher leaves them as they are).
  virtual const TTableCipher& Cipher() const = 0;
  // Takes the table read lock (unless a table lock is held) and compares the data header's
  // change counter with the one in memory. When it moved, all three caches have been dropped
  // and the headers re-read, and the result is true: the caller must restart its operation.
  virtual bool CheckTableChanged() = 0;
  // Something of the table (a header or buffers) was written to its files.
  virtual void MarkModified() = 0;
};

}  // namespace kura
