#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/cache/blob_file.h"
#include "engine/storage/cache/buffered_file_owner.h"
#include "engine/storage/formats/field_descriptor.h"

namespace kura {

// What the open BLOBs of a cursor need from the cursor's table. TTableBlobs gives it for a
// TDataTable; a cursor may give its own record re-read.
class TBlobOwner {
 public:
  virtual ~TBlobOwner() = default;

  // The table: errors carry its name and are raised through its engine.
  virtual TBufferedFileOwner& BlobTable() = 0;
  // The table's BLOB file, open, with the table's block size. Only tables with BLOB fields
  // are asked for it.
  virtual TBlobFile& BlobStore() = 0;
  // The table's stored fields, in field order.
  virtual std::span<const TFieldDescriptor> BlobOwnerFields() const = 0;
  // Takes the identifier of a newly written value from the data header's counter (after
  // 2147483647 comes 1); the data header is marked changed.
  virtual std::uint32_t TakeBlobID() = 0;
  // The record in `slot` as the table holds it now, read after a change check (record-size
  // bytes); empty when the table has no such slot.
  virtual std::vector<std::uint8_t> RereadRecord(std::uint32_t slot) = 0;
};

}  // namespace kura
