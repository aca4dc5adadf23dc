#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/blobs/blob_owner.h"
#include "engine/storage/tables/data_table.h"

namespace kura {

// The BLOB side of a TDataTable for the open BLOBs of its cursors: its BLOB file, fields
// and BLOB identifier counter; a record is re-read through the data cache under the table
// read lock, which first takes over the changes of other users.
class TTableBlobs final : public TBlobOwner {
 public:
  explicit TTableBlobs(TDataTable& table) : table_(table) {}

  TBufferedFileOwner& BlobTable() override { return table_; }
  // 10753 for a table without BLOB fields.
  TBlobFile& BlobStore() override;
  std::span<const TFieldDescriptor> BlobOwnerFields() const override { return table_.Fields(); }
  std::uint32_t TakeBlobID() override { return table_.TakeBlobID(); }
  std::vector<std::uint8_t> RereadRecord(std::uint32_t slot) override;

 private:
  TDataTable& table_;
};

}  // namespace kura
