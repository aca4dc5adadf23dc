/*
 * Implements save and restore. Both parse the same arguments, open DIR/TABLE with an optional
 * password, and move records between its cursor and a table stream file. Save writes to
 * FILE.partial under a read lock and renames it over FILE only after a successful flush. Restore
 * appends the stream's records through a writable cursor and reports how many were loaded.
 */
#include "tools/kura/stream_commands.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/cursor/table_stream.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/option_values.h"
#include "tools/kura/password_option.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPasswordOption = "--password";
constexpr std::string_view kRestoringFlag = "--restoring";
constexpr std::array<std::string_view, 1> kValueOptions = {kPasswordOption};

constexpr std::string_view kSaveHelp =
    "Writes the table TABLE of the database directory DIR to FILE as a table stream: the\n"
    "engine's signature, its version, the field definitions and every record in primary\n"
    "index order, BLOB, Memo and Graphic values included. \"kura restore\" appends such a\n"
    "stream to a table with the same fields.\n"
    "\n"
    "Options:\n"
    "  --restoring    Also write each record's RecordID and RecordHash, so that restoring\n"
    "                 keeps them (and the AutoInc values).\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "The table is read as one consistent state; FILE is replaced only when the whole\n"
    "stream was written.\n";

constexpr std::string_view kRestoreHelp =
    "Appends the records of the table stream FILE (written by \"kura save\") to the table\n"
    "TABLE of the database directory DIR, whose fields must be those of the stream.\n"
    "Prints the number of records loaded.\n"
    "\n"
    "Options:\n"
    "  --restoring    The stream was saved with --restoring: the records keep their\n"
    "                 RecordIDs, hashes and AutoInc values.\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "A stream of another engine, version or field list, or with a damaged value, is\n"
    "refused with engine error 11312 naming what is wrong; the records before a damaged\n"
    "one stay loaded.\n";

struct TStreamArguments {
  TParsedArguments parsed;
  bool restoring = false;
};

// --restoring is taken out before ParseArguments, where only --password takes a value. Exactly two
// positionals must remain: DIR/TABLE, then FILE.
TStreamArguments ParseStreamArguments(const TCommandContext& context, std::string_view command) {
  std::vector<std::string> remaining = context.arguments;
  const bool restoring = TakeFlag(remaining, kRestoringFlag);
  TParsedArguments parsed = ParseArguments(remaining, kValueOptions);
  if (parsed.positionals.size() != 2) throw EUsageError(std::string(command) + " takes a table name and a file");
  return {std::move(parsed), restoring};
}

int RunSave(TCommandContext& context) {
  const TStreamArguments arguments = ParseStreamArguments(context, "save");
  const std::filesystem::path file = arguments.parsed.positionals[1];
  TToolDatabase tool(arguments.parsed.positionals[0], PasswordFrom(arguments.parsed, kPasswordOption));
  TDataCursor cursor(tool.Database());
  // The cursor is opened read-only because saving only reads the table.
  cursor.OpenCursor(tool.TableName(), {.readOnly = true});
  // Written beside the file and moved over it once complete, so a failure leaves no half stream.
  std::filesystem::path partial = file;
  partial += ".partial";
  // Removes FILE.partial on every exit before the rename succeeds, exceptions included. The
  // error_code form of remove keeps the destructor from throwing.
  struct TPartialFile {
    const std::filesystem::path& path;
    bool kept = false;
    ~TPartialFile() {
      std::error_code ignored;
      if (!kept) std::filesystem::remove(path, ignored);
    }
  } partialFile{partial};
  std::uint32_t saved = 0;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + partial.string());
    // The lock covers the writing of the stream, so the records saved come from one state of the
    // table.
    const TReadLock readLock(cursor.Table());
    saved = SaveToStream(cursor, out, arguments.restoring);
    // A failed write may show only at flush; checking it here keeps a short stream from being
    // renamed into place.
    if (!out.flush()) throw std::runtime_error("cannot write " + partial.string());
  }
  // kept is set only after the rename, so a failing rename, which throws, still removes the
  // partial file.
  std::filesystem::rename(partial, file);
  partialFile.kept = true;
  context.out << "saved " << saved << " records\n";
  return kExitSuccess;
}

int RunRestore(TCommandContext& context) {
  const TStreamArguments arguments = ParseStreamArguments(context, "restore");
  // FILE is opened before the database, so a missing file fails without the table being opened.
  std::ifstream in(arguments.parsed.positionals[1], std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + arguments.parsed.positionals[1]);
  TToolDatabase tool(arguments.parsed.positionals[0], PasswordFrom(arguments.parsed, kPasswordOption));
  TDataCursor cursor(tool.Database());
  // The cursor is opened without readOnly because loading appends records.
  cursor.OpenCursor(tool.TableName());
  const std::uint32_t loaded = LoadFromStream(cursor, in, arguments.restoring);
  context.out << "restored " << loaded << " records\n";
  return kExitSuccess;
}

}  // namespace

const TCommand kSaveCommand{
    .name = "save",
    .synopsis = "save [--password P] [--restoring] DIR/TABLE FILE",
    .summary = "Write a table to a table stream",
    .help = kSaveHelp,
    .run = RunSave,
};

const TCommand kRestoreCommand{
    .name = "restore",
    .synopsis = "restore [--password P] [--restoring] DIR/TABLE FILE",
    .summary = "Append the records of a table stream to a table",
    .help = kRestoreHelp,
    .run = RunRestore,
};

}  // namespace kura::tool
