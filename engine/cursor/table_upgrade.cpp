/*
 * Reads a table's format version from its data file header without opening the table, and turns it
 * into a logged refusal: every path through UpgradeTable ends with a message to the log callback,
 * when one is set, and a false result.
 */
#include "engine/cursor/table_upgrade.h"

#include <array>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/engine_file.h"
#include "engine/storage/formats/file_prologue.h"
#include "engine/storage/tables/data_engine.h"

namespace kura {
namespace {

// The prologue of the table's data file, read without the version checks of an open.
TFilePrologue ReadDataFilePrologue(TDataDirectory& directory, std::string_view tableName) {
  TDataEngine& engine = directory.Engine();
  TEngineFile file(engine.FileRegistry(), engine.Errors(), engine.CompressionHooks());
  file.SetFileName(directory.FileNamesOf(tableName, false).data);
  file.SetInMemory(directory.InMemory());
  file.SetReadOnly(true);
  file.Open();
  std::array<std::uint8_t, kFileHeaderSize> header{};
  // The header counts as read only when exactly kFileHeaderSize bytes came back; the file is
  // closed before the error is raised, so a short file leaves no handle open.
  const bool whole = file.ReadBuffer(header, true) == static_cast<std::int64_t>(header.size());
  file.Close();
  if (!whole) engine.RaiseEngineError(kErrInvalidTableFile, {.table = std::string(tableName)});
  return DecodeFilePrologue(header);
}

}  // namespace

bool UpgradeTable(TDataDirectory& directory, std::string_view tableName, const TMaintenanceCallbacks& callbacks) {
  const std::uint8_t version = ReadDataFilePrologue(directory, tableName).version;
  const std::string table = "Table " + std::string(tableName);
  std::string refusal;
  // The message names the version label for the current and older versions; a later version gets
  // no label.
  if (version == kTableFormatVersion) {
    refusal = table + " is already at the highest table version of " + std::string(FormatVersionLabel(version)) +
              ", upgrade aborted";
  } else if (version > kTableFormatVersion) {
    refusal = table + " is already at a higher table version then the current engine version";
  } else {
    refusal = table + " has the table version " + std::string(FormatVersionLabel(version)) +
              ", whose layout this engine cannot convert, upgrade aborted";
  }
  if (callbacks.log) callbacks.log(refusal);
  return false;
}

}  // namespace kura
