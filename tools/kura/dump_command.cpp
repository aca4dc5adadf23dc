/*
 * Implements `kura dump`. RunDump takes the flags and repeatable options out of the argument list,
 * parses what is left and checks how the options combine. It then opens a read-only cursor, holds
 * the table's read lock, selects an index, sets the key range and filters, and writes either the
 * record count or the stored fields of every record as text. The index is chosen before the key
 * range is set, since the range is given in terms of the order's key fields.
 */
#include "tools/kura/dump_command.h"

#include <array>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/cursor_text.h"
#include "tools/kura/option_values.h"
#include "tools/kura/password_option.h"
#include "tools/kura/record_selection.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPasswordOption = "--password";
constexpr std::string_view kIndexOption = "--index";
constexpr std::string_view kNaturalFlag = "--natural";
constexpr std::string_view kStartOption = "--start";
constexpr std::string_view kEndOption = "--end";
constexpr std::string_view kFilterOption = "--filter";
constexpr std::string_view kCountFlag = "--count";
constexpr std::string_view kExplainFlag = "--explain";
// Only these two take a single value through ParseArguments; --start, --end and --filter may
// repeat and are taken out beforehand with TakeOptionValues.
constexpr std::array<std::string_view, 2> kValueOptions = {kPasswordOption, kIndexOption};

constexpr std::string_view kDumpHelp =
    "Writes the records of the table TABLE of the database directory DIR to standard\n"
    "output as UTF-8 text: a first line naming every field in field order, then one line\n"
    "per record, values separated by tabs (\\N for NULL; see docs/kura-text-format.md).\n"
    "BLOB, Memo and Graphic fields are written with their contents. \"kura load\" reads\n"
    "the output back into an equal table (AutoInc values included).\n"
    "\n"
    "Options:\n"
    "  --index NAME   The records in the order of the secondary index NAME (default: the\n"
    "                 primary index).\n"
    "  --natural      The records in the order of their record slots.\n"
    "  --start VALUE  The first key of a range of the index: one option per key field, in\n"
    "                 key order, each value in the text form of that field's type as the\n"
    "                 dump writes it. Fewer values than key fields make a partial key;\n"
    "                 without --start the range is open at its beginning.\n"
    "  --end VALUE    The last key of the range, likewise (a partial key takes in every\n"
    "                 key that begins with it); without --end the range is open at its\n"
    "                 end. Ranges need an index order, not --natural.\n"
    "  --filter EXPR  Only the records for which the filter expression is true, e.g.\n"
    "                 \"Qty > 3 AND City <> 'Osaka'\". Texts compare with letter case; a\n"
    "                 text constant ending in * compared with = or <> matches by its\n"
    "                 beginning.\n"
    "                 Every --filter must hold; each is answered through the table's\n"
    "                 indexes where it can.\n"
    "  --count        Only the number of records the range and filters leave.\n"
    "  --explain      Also write to standard error, for each filter in the order given,\n"
    "                 \"filter N: OPTIMIZED\" (an index answers it), \"PARTIALLY-OPTIMIZED\"\n"
    "                 (an index narrows it; the rest is read and tested) or \"UN-OPTIMIZED\"\n"
    "                 (every record is read), then \"sorted key list: yes\" or \"no\" (the\n"
    "                 records left are few enough to be walked in a list of their keys).\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "The table is read under its read lock, so the output is one consistent state even\n"
    "while others change the table. An unknown index gives engine error 10022, a filter\n"
    "the engine cannot read engine error 10051 with its line and column.\n";

// The stored fields of the cursor's table (not computed ones), in field order.
std::vector<TFieldDescriptor> StoredFields(TDataCursor& cursor) {
  std::vector<TFieldDescriptor> fields;
  for (const TFieldDescriptor& field : cursor.Fields().Fields()) {
    // Computed fields are left out, so the header and every line hold only stored fields, in field
    // order.
    if (!field.computed) fields.push_back(field);
  }
  return fields;
}

int RunDump(TCommandContext& context) {
  // The Take calls consume their arguments from this copy, so ParseArguments sees only the
  // positionals and the options in kValueOptions.
  std::vector<std::string> remaining = context.arguments;
  const bool natural = TakeFlag(remaining, kNaturalFlag);
  const bool count = TakeFlag(remaining, kCountFlag);
  const bool explain = TakeFlag(remaining, kExplainFlag);
  const std::vector<std::string> startTexts = TakeOptionValues(remaining, kStartOption);
  const std::vector<std::string> endTexts = TakeOptionValues(remaining, kEndOption);
  const std::vector<std::string> expressions = TakeOptionValues(remaining, kFilterOption);
  const TParsedArguments arguments = ParseArguments(remaining, kValueOptions);
  if (arguments.positionals.size() != 1) throw EUsageError("dump takes one table name");
  const auto index = arguments.options.find(kIndexOption);
  // --natural excludes both --index and any range, because a range limits an index order.
  if (natural && index != arguments.options.end()) throw EUsageError("give either --index or --natural");
  if (natural && !(startTexts.empty() && endTexts.empty())) {
    throw EUsageError("--start and --end limit an index order, not --natural");
  }

  TToolDatabase tool(arguments.positionals.front(), PasswordFrom(arguments, kPasswordOption));
  TDataCursor cursor(tool.Database());
  // Natural order has to be chosen here, when the cursor is opened, not afterwards like an index.
  cursor.OpenCursor(tool.TableName(), {.readOnly = true, .naturalOrder = natural});
  // The lock lasts until RunDump returns, so the count or every written line reflects one state of
  // the table.
  const TReadLock readLock(cursor.Table());
  // The index name arrives in UTF-8 and is passed to the engine in cp932.
  if (index != arguments.options.end()) cursor.SetIndexByName(platform::Utf8ToCp932(index->second));
  SetKeyRange(cursor, startTexts, endTexts, kStartOption, kEndOption);
  // The filters are kept so that --explain can report on each in the order given.
  const std::vector<TFilter*> filters = ApplyFilters(cursor, expressions, kFilterOption);
  if (explain) WriteFilterPlan(cursor, filters, context.err);
  // With --count a single number is written and no header line.
  if (count) {
    context.out << cursor.RecordCount() << '\n';
  } else {
    WriteCursorText(cursor, StoredFields(cursor), context.out);
  }
  return kExitSuccess;
}

}  // namespace

const TCommand kDumpCommand{
    .name = "dump",
    .synopsis = "dump [--password P] [--index NAME | --natural] [--start VALUE]... [--end VALUE]... "
                "[--filter EXPR]... [--count] [--explain] DIR/TABLE",
    .summary = "Write the records of a table as tab-separated text",
    .help = kDumpHelp,
    .run = RunDump,
};

}  // namespace kura::tool
