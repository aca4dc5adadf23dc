#pragma once

#include <string>

#include "engine/storage/files/engine_file.h"
#include "engine/storage/tables/data_engine.h"
#include "tools/kura/table_path.h"

namespace kura::tool {

// A table's data file opened for reading by the inspecting commands, naming the table (as
// the user wrote it) in its errors.
class TTableDataFile : public TEngineFile {
 public:
  TTableDataFile(TDataEngine& engine, const TTablePath& path)
      : TEngineFile(engine.FileRegistry(), engine.Errors(), engine.CompressionHooks()), tableName_(path.tableName) {
    SetFileName(path.dataFileName);
    SetReadOnly(true);
  }

  std::string GetFileName() const override { return tableName_; }

 private:
  std::string tableName_;
};

}  // namespace kura::tool
