/*
 * Implements "kura check", which reads a table's data and index files without writing to them and
 * reports index problems. RunCheck opens the data file, reads and checks its header and field
 * descriptors with the cipher for the password, and then opens the index file with that header and
 * cipher. The index file's header problems are reported alone. Only a clean header lets
 * TreeProblems check the trees through CheckIndexFile, with key comparisons built from the table's
 * fields and locale. The output is either "ok" or the problems, one UTF-8 line each.
 */
#include "tools/kura/check_command.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/formats/data_file_reading.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/index/index_check.h"
#include "engine/storage/index/index_tree.h"
#include "engine/storage/keys/key_layout.h"
#include "engine/storage/tables/data_engine.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/password_option.h"
#include "tools/kura/table_data_file.h"
#include "tools/kura/table_index_file.h"
#include "tools/kura/table_path.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPasswordOption = "--password";
// The only option that takes a value; any other argument starting with "--" is a usage error.
constexpr std::array<std::string_view, 1> kValueOptions = {kPasswordOption};
// Printed alone when no problem is found.
constexpr std::string_view kSound = "ok";

constexpr std::string_view kCheckHelp =
    "Reads the table TABLE of the database directory DIR without changing anything and\n"
    "checks its index file (DIR/TABLE.idx): the header and the index definitions, then\n"
    "every index tree level by level (page types and entry counts, key order within\n"
    "pages and along each level, the links between the pages of a level, branch keys\n"
    "equal to the first keys of their children, subtree record counts, record numbers\n"
    "within the table's record slots, no index holding more or fewer entries than the\n"
    "table has records), then the list of free pages, and finally that every page\n"
    "belongs to an index or to the free list.\n"
    "\n"
    "Prints \"ok\" when everything holds, otherwise one line per problem found (UTF-8),\n"
    "and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "A table that cannot be read at all prints the engine's message on standard error\n"
    "and exits with status 1: a missing data or index file (11010), another format\n"
    "version (12035, 12036), a damaged data header (8961), a missing password (10498).\n";

std::vector<std::string> TreeProblems(TDataEngine& engine, const TTablePath& path, TIndexFile& file,
                                      const TDataFileHeader& header, std::span<const TFieldDescriptor> fields) {
  // The layouts are owned here, one for each slot the check asks about. They are held through
  // unique_ptr, so growing the vector does not move them, and they live until CheckIndexFile
  // returns.
  std::vector<std::unique_ptr<TKeyLayout>> layouts;
  const TIndexCheckSubject subject{
      .comparisonOf =
          [&](std::uint8_t slot) {
            // Each call builds a key layout from the table's fields, the key definition of the
            // index in that slot and the table's locale, then returns the comparison made from it.
            layouts.push_back(std::make_unique<TKeyLayout>(fields, KeyDefinitionOf(file.Descriptor(slot)),
                                                           header.localeID, engine.Errors(), path.tableName));
            return KeyComparisonOf(*layouts.back());
          },
      .recordSlots = header.nextSlot > 0 ? header.nextSlot - 1 : 0,
      .recordCount = header.recordCount};
  return CheckIndexFile(file, subject);
}

int RunCheck(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, kValueOptions);
  // Exactly one DIR/TABLE argument is accepted.
  if (arguments.positionals.size() != 1) throw EUsageError("check takes one table name");

  TDataEngine engine;
  const TTablePath path = ParseTablePath(arguments.positionals.front(), engine.TableDataExtension());
  TTableDataFile dataFile(engine, path);
  dataFile.Open();
  const TDataFileHeader header = ReadDataFileHeader(dataFile, engine.Errors(), engine.EngineSignatureDigest());
  const TTableCipher cipher =
      TableCipherFor(engine.Errors(), path.tableName, header, PasswordFrom(arguments, kPasswordOption).value_or(""));
  const std::vector<TFieldDescriptor> fields = ReadFieldDescriptors(dataFile, header, cipher);
  // The header is checked against the fields and the file's real size before the index file is
  // touched.
  CheckDataFileHeader(engine.Errors(), path.tableName, header, fields, static_cast<std::uint64_t>(dataFile.GetSize()));

  // The index file needs the data header and the cipher, so it can only be opened after the steps
  // above.
  TTableIndexFile indexFile(engine, path, header, cipher);
  indexFile.Open();
  // Trees of a damaged header cannot be followed.
  std::vector<std::string> problems = indexFile.File().HeaderProblems(fields);
  if (problems.empty()) problems = TreeProblems(engine, path, indexFile.File(), header, fields);

  // "ok" only when there are no problems; otherwise only the problems are printed.
  if (problems.empty()) context.out << kSound << '\n';
  // Problems arrive in cp932 and are written as UTF-8.
  for (const std::string& problem : problems) context.out << platform::Cp932ToUtf8(problem) << '\n';
  // Any problem gives exit status 1.
  return problems.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace

const TCommand kCheckCommand{
    .name = "check",
    .synopsis = "check [--password P] DIR/TABLE",
    .summary = "Check a table's index trees and free pages",
    .help = kCheckHelp,
    .run = RunCheck,
};

}  // namespace kura::tool
