/*
 * Writes a table's data, index and BLOB files in a fixed order per file: dirty buffers, header,
 * descriptors, then an optional disk flush and cache shrink. The data file goes first; if another
 * file's header was written but the data header was not, the data header is written last so its
 * counter reflects the change.
 */
#include "engine/storage/cache/table_flush.h"

namespace kura {
namespace {

struct TFileFlushResult {
  bool headerWritten = false;
  bool anythingWritten = false;
};

TFileFlushResult FlushFile(TBufferedFile& file, bool forceHeader, bool diskFlush, bool shrink) {
  const bool buffersWritten = file.FlushDirty(true);
  // Written buffers force a header write even when the header was neither forced nor marked.
  const bool headerWritten = forceHeader || buffersWritten || file.HeaderChanged();
  if (headerWritten) file.WriteHeader();
  const bool descriptorsWritten = file.WriteChangedDescriptors();
  const bool anythingWritten = buffersWritten || headerWritten || descriptorsWritten;
  if (anythingWritten && diskFlush) file.FlushToDisk();
  if (shrink) file.ShrinkToLimit();
  return {headerWritten, anythingWritten};
}

}  // namespace

bool FlushTable(TBufferedFileOwner& table, const TTableFiles& files, const TTableFlushRequest& request) {
  if (table.ReadOnly()) return false;
  if (table.InTransaction()) {
    if (request.forceDataHeader) files.data.MarkHeaderChanged();
    if (request.forceIndexHeader && files.index != nullptr) files.index->MarkHeaderChanged();
    if (request.forceBlobHeader && files.blob != nullptr) files.blob->MarkHeaderChanged();
    return false;
  }
  const bool diskFlush = request.forceDiskFlush || table.ForceBufferFlush();
  const TFileFlushResult data = FlushFile(files.data, request.forceDataHeader, diskFlush, request.shrinkCaches);
  bool otherHeaderWritten = false;
  bool anythingWritten = data.anythingWritten;
  // Index and BLOB are optional; a null file is skipped.
  for (const auto& [file, forceHeader] : {std::pair{files.index, request.forceIndexHeader},
                                          std::pair{files.blob, request.forceBlobHeader}}) {
    if (file == nullptr) continue;
    const TFileFlushResult result = FlushFile(*file, forceHeader, diskFlush, request.shrinkCaches);
    otherHeaderWritten = otherHeaderWritten || result.headerWritten;
    anythingWritten = anythingWritten || result.anythingWritten;
  }
  // Example: only the BLOB header was marked and the data file wrote nothing, so its header is
  // written here and counts as a write.
  if (otherHeaderWritten && !data.headerWritten) {
    files.data.WriteHeader();
    if (diskFlush) files.data.FlushToDisk();
    anythingWritten = true;
  }
  return anythingWritten;
}

}  // namespace kura
