/*
 * Defines the verify and repair commands, which share one path. Each parses the arguments with
 * --password as the only value option and needs exactly one table argument. It then opens that
 * table's directory in a TToolDatabase with the password PasswordFrom yields, runs the engine's
 * check or mend, and prints the engine's cp932 log as UTF-8 lines through PrintingLog. Verify's
 * exit status comes from the count of problems. Repair returns success whenever RepairTable
 * returns, so its failures reach the caller only as thrown errors. Repair takes its flag out of a
 * copy of the arguments before the common parse.
 */
#include "tools/kura/verify_commands.h"

#include <array>

#include "engine/cursor/table_verify.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/option_values.h"
#include "tools/kura/password_option.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

// The value-option list and PasswordFrom share this one spelling, so both look up the same option.
constexpr std::string_view kPasswordOption = "--password";
// The flag takes no value and is handled by TakeFlag, so it is not listed in kValueOptions.
constexpr std::string_view kForceRebuildFlag = "--force-index-rebuild";
// Only options followed by a value belong here; ParseArguments is given this list by both
// commands.
constexpr std::array<std::string_view, 1> kValueOptions = {kPasswordOption};

constexpr std::string_view kVerifyHelp =
    "Verifies the table TABLE of the database directory DIR without changing it, in one\n"
    "pass: the data and BLOB headers against their files, the index definitions and the\n"
    "full-text parameters; then every physical record (its RecordID, its record hash, the\n"
    "block chains of its BLOB values) with what the headers derive from the records\n"
    "(record count, last RecordID and AutoInc value, the chain of deleted slots, the list\n"
    "of free BLOB blocks); then every index tree and its entries against the records.\n"
    "\n"
    "Prints the engine's log, one line per step and per problem (UTF-8), and exits with\n"
    "status 1 when it found a problem. \"kura repair\" mends what it finds.\n"
    "\n"
    "Options:\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "The table is held exclusively meanwhile: a table another user has open is refused\n"
    "(engine error 11013).\n";

constexpr std::string_view kRepairHelp =
    "Repairs the table TABLE of the database directory DIR in the pass \"kura verify\"\n"
    "makes, mending each problem it finds: the headers' counters and free lists, record\n"
    "slots cut short, RecordIDs (a duplicate or one below 1 gets the next RecordID),\n"
    "record hashes, BLOB values (what a broken chain still yields is written anew, the\n"
    "rest becomes NULL), index definitions that cannot be used (a missing index file\n"
    "leaves only the primary index on RecordID). When the indexes do not match the\n"
    "records, every index is rebuilt from the records; a record that a unique index\n"
    "refuses then leaves the table, and the log names it. This brings back a table that a\n"
    "process killed in the middle of a write left behind.\n"
    "\n"
    "Prints the engine's log (UTF-8); every problem mended ends in \", error fixed\".\n"
    "\n"
    "Options:\n"
    "  --force-index-rebuild   Rebuild the indexes even when they match the records.\n"
    "  --password P            The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "The table is held exclusively meanwhile: a table another user has open is refused\n"
    "(engine error 11013). A table with a full-text index cannot be repaired yet.\n";

// The engine's log lines, as they come, on standard output.
TMaintenanceCallbacks PrintingLog(TCommandContext& context) {
  // Each call builds a new callback set. The lambda holds context by reference, so the callbacks
  // must not outlive the command's context.
  return {.progress = {}, .log = [&context](std::string_view line) { context.out << platform::Cp932ToUtf8(line) << '\n'; }};
}

int RunVerify(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, kValueOptions);
  // Zero or more than one positional argument is a usage error, thrown before the table is opened.
  if (arguments.positionals.size() != 1) throw EUsageError("verify takes one table name");
  TToolDatabase tool(arguments.positionals.front(), PasswordFrom(arguments, kPasswordOption));
  // The same log printer serves verify and repair, so both print lines the same way.
  const std::uint32_t problems = VerifyTable(tool.Database(), tool.TableName(), PrintingLog(context));
  // Any nonzero count, even 1, gives status 1.
  return problems == 0 ? kExitSuccess : kExitFailure;
}

int RunRepair(TCommandContext& context) {
  // A copy is handed to TakeFlag, so context.arguments stays as given whatever TakeFlag does to
  // its vector.
  std::vector<std::string> remaining = context.arguments;
  const bool forceIndexRebuild = TakeFlag(remaining, kForceRebuildFlag);
  // Parsing runs on the vector TakeFlag leaves, after the flag has been taken.
  const TParsedArguments arguments = ParseArguments(remaining, kValueOptions);
  if (arguments.positionals.size() != 1) throw EUsageError("repair takes one table name");
  TToolDatabase tool(arguments.positionals.front(), PasswordFrom(arguments, kPasswordOption));
  // Nothing RepairTable returns is looked at here; only a thrown error ends the command with a
  // status other than success.
  RepairTable(tool.Database(), tool.TableName(), forceIndexRebuild, PrintingLog(context));
  return kExitSuccess;
}

}  // namespace

const TCommand kVerifyCommand{
    .name = "verify",
    .synopsis = "verify [--password P] DIR/TABLE",
    .summary = "Verify a table's headers, records, BLOBs and indexes",
    .help = kVerifyHelp,
    .run = RunVerify,
};

// Repair shares the help format and the option handling with verify above; only its synopsis adds
// the flag.
const TCommand kRepairCommand{
    .name = "repair",
    .synopsis = "repair [--password P] [--force-index-rebuild] DIR/TABLE",
    .summary = "Repair a table's headers, records, BLOBs and indexes",
    .help = kRepairHelp,
    .run = RunRepair,
};

}  // namespace kura::tool
