/*
 * Opens a table's index file read-only for inspection, with this object as the file's owner
 * answering the cache's questions.
 */
#include "tools/kura/table_index_file.h"

#include <utility>

namespace kura::tool {

TTableIndexFile::TTableIndexFile(TDataEngine& engine, const TTablePath& path, const TDataFileHeader& header,
                                 TTableCipher cipher)
    : engine_(engine),
      tableName_(path.tableName),
      pageSize_(header.indexPageSize),
      cipher_(std::move(cipher)),
      file_(*this) {
  file_.SetFileName(path.tableName + engine.TableIndexExtension());
  file_.SetReadOnly(true);
}

void TTableIndexFile::Open() {
  // The page size comes from the data header and must be set before Open and the reads that follow
  // it.
  file_.SetPageSize(pageSize_);
  file_.Open();
  file_.ReadIndexHeader();
  file_.ReadDescriptors();
}

}  // namespace kura::tool
