#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/blobs/blob_buffer.h"
#include "engine/storage/files/base_file.h"
#include "platform/dataset/field.h"

namespace kura {

class TDataCursor;
class TKuraDataSet;

// What a BLOB stream may do with its field.
enum class TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

// A stream over one BLOB field of the record a dataset shows in its current state, through
// the cursor's BLOB images. A read stream works on its own copy of the record, so the
// dataset's buffers never hold its image; a write or read-write stream opens the BLOB in
// the record being edited or inserted, and its changes stay there until the record is
// posted (stored) or cancelled (discarded). Without a record the stream is closed and
// reads nothing.
class TKuraBlobStream {
 public:
  // Opens the BLOB. Writing modes raise "Field '%s' cannot be modified" for a read-only
  // field and "Table is not in edit or insert mode" outside edit and insert; write mode
  // empties the BLOB at once.
  TKuraBlobStream(TKuraDataSet& dataSet, platform::TField& field, TBlobStreamMode mode);
  // Close(); its errors are dropped here, so a caller that wants them calls Close first.
  ~TKuraBlobStream();
  TKuraBlobStream(const TKuraBlobStream&) = delete;
  TKuraBlobStream& operator=(const TKuraBlobStream&) = delete;

  // Copies bytes from the position into `dest` and advances; returns how many (0 at the end).
  std::uint32_t Read(std::span<std::uint8_t> dest);
  // Writes at the position (past the end the gap becomes zero bytes) and advances. A read
  // stream raises "Field '%s' cannot be modified".
  void Write(std::span<const std::uint8_t> source);
  // Moves the position and returns it; a position before the start or beyond the longest
  // BLOB value (2147483647 bytes) is a program error (std::out_of_range).
  std::uint32_t Seek(std::int64_t offset, TSeekOrigin origin);
  std::uint32_t Position() const noexcept { return position_; }
  // The BLOB's length in bytes.
  std::uint32_t Size() const;
  // Truncates or extends (with zero bytes) the BLOB; the position stays. A read stream
  // raises "Field '%s' cannot be modified".
  void SetSize(std::uint32_t size);
  // Whether the stream changed the BLOB.
  bool Modified() const noexcept { return modified_; }

  // Ends the stream: an unchanged BLOB is closed in the cursor; a changed one stays open
  // in the record until post or cancel, and the dataset is told that the field changed.
  // Later calls do nothing.
  void Close();

 private:
  bool IsOpen() const noexcept { return cursor_ != nullptr; }
  // Raises "Field '%s' cannot be modified" for a read stream.
  void RequireWritable() const;

  TKuraDataSet& dataSet_;
  platform::TField& field_;
  TBlobStreamMode mode_;
  // The record a read stream opened its BLOB in.
  std::vector<std::uint8_t> recordCopy_;
  // The cursor holding the open BLOB; null when closed.
  TDataCursor* cursor_ = nullptr;
  TBlobHandle handle_ = 0;
  std::uint32_t position_ = 0;
  bool modified_ = false;
};

}  // namespace kura
