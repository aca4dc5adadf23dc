/*
 * Implements "kura load": it reads a tab-separated file whose first line names fields and appends
 * each later line to the table as a record. RunLoad opens the file, then the table through
 * TToolDatabase, then (unless --per-record) a TTableTransaction, then a cursor; locals are
 * destroyed in reverse, so on any failure the cursor closes first and the transaction rolls back
 * while the database is still open. The header becomes field descriptors, InsertLine converts and
 * inserts each line into one reused record buffer, and RaiseForLine rewraps each failure with its
 * row and line number.
 */
#include "tools/kura/load_command.h"

#include <array>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/data_cursor.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/cursor_field_values.h"
#include "tools/kura/field_text.h"
#include "tools/kura/option_values.h"
#include "tools/kura/password_option.h"
#include "tools/kura/record_text.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPasswordOption = "--password";
constexpr std::string_view kPerRecordFlag = "--per-record";
constexpr std::array<std::string_view, 1> kValueOptions = {kPasswordOption};

constexpr std::string_view kLoadHelp =
    "Appends the records of FILE to the table TABLE of the database directory DIR. FILE\n"
    "is UTF-8 text, one record per line, values separated by tabs; its first line names\n"
    "the fields the lines give, any of the table's fields in any order (names in any\n"
    "letter case). The value texts are those \"kura dump\" writes: \\N is NULL, \\t, \\n,\n"
    "\\r and \\\\ are escapes; see docs/kura-text-format.md.\n"
    "\n"
    "Every record is inserted as an application inserts it, with every check: fields the\n"
    "first line leaves out take their defaults; required fields, minimum and maximum\n"
    "values and unique indexes are checked. AutoInc values given in the file are kept\n"
    "(a value above the table's last one raises it); a NULL or left-out AutoInc field\n"
    "gets the next value.\n"
    "\n"
    "The file is loaded in one transaction on the table: when a line fails, nothing of\n"
    "the file is loaded, and the message names the row (the record's line after the\n"
    "first, with its line number) and, for a value, the field. Until the commit the\n"
    "loaded records are held in memory. Other users may read the table meanwhile;\n"
    "their changes wait for the end of the load.\n"
    "\n"
    "Options:\n"
    "  --per-record   No transaction: every record is its own change, written to the\n"
    "                 table's files at once as an application appending records writes\n"
    "                 it; when a line fails, the records before it stay loaded.\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n";

// A transaction on one table that is rolled back unless it was committed.
class TTableTransaction {
 public:
  TTableTransaction(TDataDirectory& database, const std::string& tableName) : database_(database) {
    const std::string tables[] = {tableName};
    // The transaction covers only this one table.
    database_.StartTransaction(tables);
  }
  ~TTableTransaction() {
    // After Commit nothing is left to undo; a rollback error is swallowed because a destructor
    // throwing during unwinding would end the program.
    if (!database_.InTransaction()) return;
    try {
      database_.Rollback();
    } catch (const std::exception&) {
      // Whatever is left is released when the database closes.
    }
  }
  TTableTransaction(const TTableTransaction&) = delete;
  TTableTransaction& operator=(const TTableTransaction&) = delete;

  void Commit() { database_.Commit(true); }

 private:
  TDataDirectory& database_;
};

// A failure of one line of the file, with its place in the message.
class ELineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseForLine(std::size_t lineNumber, const std::exception& error) {
  // Engine texts (table and index names) are cp932.
  const bool engineError = dynamic_cast<const EKuraEngineError*>(&error) != nullptr;
  const std::string reason = engineError ? platform::Cp932ToUtf8(error.what()) : std::string(error.what());
  if (lineNumber == 1) throw ELineError("line 1 (field names): " + reason);
  throw ELineError("row " + std::to_string(lineNumber - 1) + " (line " + std::to_string(lineNumber) + "): " + reason);
}

void InsertLine(TDataCursor& cursor, std::span<const TFieldDescriptor* const> fields, std::string_view line,
                std::vector<std::uint8_t>& record) {
  const std::vector<std::string_view> texts = SplitFields(line);
  // For example, 2 values on a line for 3 header fields gives "2 values for 3 fields".
  if (texts.size() != fields.size()) {
    throw std::runtime_error(std::to_string(texts.size()) + " values for " + std::to_string(fields.size()) +
                             " fields");
  }
  // The same buffer serves every line; it is initialized for each record before its values are
  // written.
  cursor.InitNewRecord(record);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    WriteFieldValue(cursor, *fields[i], record, TextToFieldValue(*fields[i], texts[i]));
  }
  cursor.InsertRecord(record, {.reposition = false});
}

int RunLoad(TCommandContext& context) {
  std::vector<std::string> remaining = context.arguments;
  // The flag is taken out first, so the parser sees only --password and the positionals.
  const bool perRecord = TakeFlag(remaining, kPerRecordFlag);
  const TParsedArguments arguments = ParseArguments(remaining, kValueOptions);
  if (arguments.positionals.size() != 2) throw EUsageError("load takes a table name and a file name");
  const std::string& fileName = arguments.positionals[1];
  std::ifstream file(fileName, std::ios::binary);
  // The file is checked before the database is opened, so a missing file leaves the table
  // untouched.
  if (!file) throw std::runtime_error("cannot read " + fileName);

  TToolDatabase tool(arguments.positionals.front(), PasswordFrom(arguments, kPasswordOption));
  std::optional<TTableTransaction> transaction;
  if (!perRecord) transaction.emplace(tool.Database(), tool.TableName());
  TDataCursor cursor(tool.Database());
  cursor.OpenCursor(tool.TableName());

  std::string line;
  if (!std::getline(file, line)) throw std::runtime_error(fileName + " has no line of field names");
  std::vector<const TFieldDescriptor*> fields;
  try {
    fields = ParseHeaderLine(cursor.Fields().Fields(), line);
  } catch (const std::exception& error) {
    RaiseForLine(1, error);
  }
  // One buffer of the table's record size, reused for every line.
  std::vector<std::uint8_t> record(cursor.RecordSize());
  std::size_t loaded = 0;
  for (std::size_t lineNumber = 2; std::getline(file, line); ++lineNumber) {
    try {
      InsertLine(cursor, fields, line, record);
    } catch (const std::exception& error) {
      RaiseForLine(lineNumber, error);
    }
    ++loaded;
  }
  // End of file also ends the loop; only bad() marks a read error.
  if (file.bad()) throw std::runtime_error("cannot read " + fileName);
  // Only after every line succeeded is the transaction committed; an earlier failure leaves it to
  // the destructor's rollback, so nothing of the file stays loaded.
  cursor.CloseCursor();
  if (transaction) transaction->Commit();
  // "loaded 1 record", otherwise "records", also for 0.
  context.out << "loaded " << loaded << (loaded == 1 ? " record\n" : " records\n");
  return kExitSuccess;
}

}  // namespace

const TCommand kLoadCommand{
    .name = "load",
    .synopsis = "load [--password P] [--per-record] DIR/TABLE FILE",
    .summary = "Append the records of a tab-separated file to a table",
    .help = kLoadHelp,
    .run = RunLoad,
};

}  // namespace kura::tool
