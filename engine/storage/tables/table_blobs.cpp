#include "engine/storage/tables/table_blobs.h"

#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

// Holds the table read lock (nested uses take it once) for the scope.
class TTableRead {
 public:
  explicit TTableRead(TDataTable& table) : table_(table) { table_.BeginRead(); }
  ~TTableRead() { table_.EndRead(); }
  TTableRead(const TTableRead&) = delete;
  TTableRead& operator=(const TTableRead&) = delete;

 private:
  TDataTable& table_;
};

}  // namespace

TBlobFile& TTableBlobs::BlobStore() {
  TBlobFile* file = table_.BlobFile();
  if (file == nullptr) table_.Engine().RaiseEngineError(kErrInvalidBlobField, {.table = table_.TableName()});
  return *file;
}

std::vector<std::uint8_t> TTableBlobs::RereadRecord(std::uint32_t slot) {
  const TTableRead read(table_);
  TDataFile& data = table_.DataFile();
  if (slot == 0 || slot > data.SlotCount()) return {};
  // Under the read lock no other user changes the table, so the lookup cannot report one.
  const TBufferLookup lookup = data.GetBuffer(slot);
  if (!lookup.ok) return {};
  const TBufferPin pin(lookup.buffer);
  return {pin->Content().begin(), pin->Content().end()};
}

}  // namespace kura
