/*
 * Implements "kura create", which turns the command line into a table definition and has the
 * engine create the table. RunCreate first takes out the repeatable options --field and --index
 * and the flag --encrypted, then parses the rest. FieldsFrom numbers the fields, and
 * DefinitionFrom fills in sizes, locale, description, password and indexes, leaving their
 * validation to the engine. The table is then created through TToolDatabase on DIR and closed at
 * once.
 */
#include "tools/kura/create_command.h"

#include <array>
#include <string>
#include <vector>

#include "engine/storage/tables/table_definition.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/field_option.h"
#include "tools/kura/index_options.h"
#include "tools/kura/number_argument.h"
#include "tools/kura/option_values.h"
#include "tools/kura/password_option.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kFieldOption = "--field";
constexpr std::string_view kEncryptedFlag = "--encrypted";
constexpr std::string_view kDescriptionOption = "--description";
constexpr std::string_view kEncryptOption = "--encrypt";
constexpr std::string_view kIndexPageSizeOption = "--index-page-size";
constexpr std::string_view kBlobBlockSizeOption = "--blob-block-size";
constexpr std::string_view kLocaleOption = "--locale";
constexpr std::string_view kPrimaryOption = "--primary";
constexpr std::string_view kIndexOption = "--index";
// These options take a value and may appear once each. --field, --index and --encrypted are taken
// out before parsing, so they are not listed here.
constexpr std::array<std::string_view, 6> kValueOptions = {
    kDescriptionOption, kEncryptOption, kIndexPageSizeOption, kBlobBlockSizeOption, kLocaleOption, kPrimaryOption};

// What a table gets when the command line does not say otherwise.
constexpr std::uint32_t kDefaultIndexPageSize = 4096;
constexpr std::uint32_t kDefaultBlobBlockSize = 512;
// Every created table gets this user major version; no option changes it.
constexpr std::uint16_t kDefaultUserMajorVersion = 1;

constexpr std::string_view kCreateHelp =
    "Creates the table TABLE in the database directory DIR (the current directory for a\n"
    "bare TABLE): its data file, index file and, when it has BLOB, Memo or Graphic fields,\n"
    "its BLOB file. The directory's lock file is used (and created) as by any application.\n"
    "A table of that name (in any letter case) is refused (engine error 13060).\n"
    "\n"
    "Options:\n"
    "  --field NAME:TYPE[:SIZE[:SCALE]][:required]\n"
    "                        One field, in field order; at least one. TYPE is one of\n"
    "                        String, FixedChar, WideString, GUID, Date, BLOB, Memo,\n"
    "                        Graphic, Boolean, SmallInt, Integer, AutoInc, Float,\n"
    "                        Currency, BCD, Bytes, Time, Timestamp, Word, VarBytes,\n"
    "                        LargeInt (any letter case). SIZE is the length of String,\n"
    "                        FixedChar, WideString, Bytes and VarBytes fields, SCALE the\n"
    "                        decimal places of BCD; either may be left empty\n"
    "                        (Price:BCD::2). \"required\" refuses empty values.\n"
    "  --description TEXT    The table's description (at most 100 bytes).\n"
    "  --encrypt PASSWORD    Encrypts the table with PASSWORD.\n"
    "  --encrypted           Encrypts the table with the password in KURA_PASSWORD,\n"
    "                        which keeps it off the command line.\n"
    "  --index-page-size N   Bytes per index page, 1024 to 16384 (default 4096).\n"
    "  --blob-block-size N   Bytes per BLOB block, 64 to 65536 (default 512).\n"
    "  --locale ID           The locale of the table's texts, an identifier that\n"
    "                        \"kura locales\" lists (default 0, \"ANSI Standard\").\n"
    "  --primary FIELD[/desc][,FIELD[/desc]...][:nocase][:compress=MODE]\n"
    "                        The primary index (default: RecordID). MODE is none,\n"
    "                        dupbyte, trailbyte or full.\n"
    "  --index NAME:FIELD[/desc][,FIELD[/desc]...][:unique][:nocase][:compress=MODE]\n"
    "                        One secondary index; repeat for more (at most 30).\n"
    "Numbers may be written in hexadecimal after \"0x\".\n"
    "\n"
    "The engine checks the definition as for any new table and reports the first\n"
    "problem with its message, exit status 1: for example 10038 for a bad or duplicate\n"
    "field name, 10000 for a bad size, 9487 for the index page size, 9498 for the BLOB\n"
    "block size, 15878 for a locale that is not installed, 10015 for an empty password.\n"
    "Passwords are never printed.\n";

std::vector<TFieldDescriptor> FieldsFrom(const std::vector<std::string>& fieldOptions) {
  // FieldsFrom runs before anything else, so a missing or malformed --field is reported ahead of
  // other usage errors.
  if (fieldOptions.empty()) throw EUsageError("create needs at least one --field");
  std::vector<TFieldDescriptor> fields;
  for (const std::string& option : fieldOptions) {
    // Field numbers start at 1 in command-line order, so the third --field gets number 3.
    fields.push_back(ParseFieldOption(option, static_cast<std::uint16_t>(fields.size() + 1)));
  }
  return fields;
}

// T comes from the fallback's type. option.substr(2) drops the "--", so a bad value is reported
// under the bare name, for example "index-page-size".
template <typename T>
T NumberOption(const TParsedArguments& arguments, std::string_view option, T fallback) {
  const auto given = arguments.options.find(option);
  return given == arguments.options.end() ? fallback : ParseNumberArgument<T>(given->second, option.substr(2));
}

TTableDefinition DefinitionFrom(const TParsedArguments& arguments, std::vector<TFieldDescriptor> fields,
                                bool encryptedFromEnvironment, const std::vector<std::string>& indexOptions) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.fields = std::move(fields);
  parameters.userMajorVersion = kDefaultUserMajorVersion;
  parameters.indexPageSize = NumberOption(arguments, kIndexPageSizeOption, kDefaultIndexPageSize);
  parameters.blobBlockSize = NumberOption(arguments, kBlobBlockSizeOption, kDefaultBlobBlockSize);
  // T is given explicitly because the literal 0 alone would make T an int.
  parameters.localeID = NumberOption<std::uint32_t>(arguments, kLocaleOption, 0);
  if (const auto description = arguments.options.find(kDescriptionOption); description != arguments.options.end()) {
    // Command-line texts are UTF-8, and the engine gets them in cp932.
    parameters.description = platform::Utf8ToCp932(description->second);
  }
  const auto password = arguments.options.find(kEncryptOption);
  // Asking for both ways of encrypting is refused before either one is used.
  if (encryptedFromEnvironment && password != arguments.options.end()) {
    throw EUsageError("give either --encrypt or --encrypted");
  }
  if (password != arguments.options.end()) {
    parameters.encrypted = true;
    // An empty password still marks the table as encrypted; the engine's own check decides whether
    // to accept it.
    parameters.password = platform::Utf8ToCp932(password->second);
  } else if (encryptedFromEnvironment) {
    parameters.encrypted = true;
    parameters.password = PasswordFromEnvironment(kEncryptedFlag);
  }
  // Parsed only after the fields are stored in the parameters, because the index's field names are
  // resolved against them. Without --primary, the definition keeps its own default.
  if (const auto primary = arguments.options.find(kPrimaryOption); primary != arguments.options.end()) {
    definition.primaryIndex = ParsePrimaryIndexOption(primary->second, parameters.fields);
  }
  for (const std::string& option : indexOptions) {
    // Secondary indexes keep their command-line order.
    definition.secondaryIndexes.push_back(ParseSecondaryIndexOption(option, parameters.fields));
  }
  return definition;
}

int RunCreate(TCommandContext& context) {
  // A copy, because the Take functions remove from it what they return.
  std::vector<std::string> remaining = context.arguments;
  // Repeatable options are taken out first, because ParseArguments refuses an option given twice
  // and does not know the valueless --encrypted flag.
  std::vector<TFieldDescriptor> fields = FieldsFrom(TakeOptionValues(remaining, kFieldOption));
  const std::vector<std::string> indexOptions = TakeOptionValues(remaining, kIndexOption);
  const bool encryptedFromEnvironment = TakeFlag(remaining, kEncryptedFlag);
  const TParsedArguments arguments = ParseArguments(remaining, kValueOptions);
  // A single DIR/TABLE positional is required; a bare TABLE also counts.
  if (arguments.positionals.size() != 1) throw EUsageError("create takes one table name");
  TTableDefinition definition =
      DefinitionFrom(arguments, std::move(fields), encryptedFromEnvironment, indexOptions);

  // The database is reached only after the whole command line has been parsed without a usage
  // error.
  TToolDatabase tool(arguments.positionals.front());
  TDataDirectory& database = tool.Database();
  // The new table is closed at once, and nothing is written to it here.
  database.CloseTable(database.CreateTable(tool.TableName(), std::move(definition)));
  return kExitSuccess;
}

}  // namespace

const TCommand kCreateCommand{
    .name = "create",
    .synopsis = "create DIR/TABLE --field NAME:TYPE[:SIZE[:SCALE]][:required] ... [--primary ...] [--index ...] [OPTIONS]",
    .summary = "Create a table",
    .help = kCreateHelp,
    .run = RunCreate,
};

}  // namespace kura::tool
