/*
 * Implements the "info" command, which prints one table's data file header, its field definitions
 * and, when the table has them, its index summaries as a single JSON object on the command's
 * output stream. RunInfo parses the arguments, opens the data file through a TDataEngine, reads
 * the header and derives the table cipher. It then reads the fields, checks the header against
 * them and the file size, and reads the index summaries, all before writing anything. Texts stored
 * in cp932 pass through Utf8 before reaching the TJsonWriter, which expects UTF-8. The only
 * partial output comes when the cipher cannot be made: the header is printed with "fields": null
 * and the engine error is rethrown.
 */
#include "tools/kura/info_command.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/data_file_reading.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/tables/data_engine.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/field_type_names.h"
#include "tools/kura/index_info.h"
#include "tools/kura/json_writer.h"
#include "tools/kura/password_option.h"
#include "tools/kura/table_data_file.h"
#include "tools/kura/table_path.h"

namespace kura::tool {
namespace {

// The one option that takes a value; ParseArguments learns this through kValueOptions, and
// PasswordFrom reads the value from the parsed result.
constexpr std::string_view kPasswordOption = "--password";
constexpr std::array<std::string_view, 1> kValueOptions = {kPasswordOption};

// The tests look in the per-command help for "fields": null and 10498, so those parts of this text
// must stay.
constexpr std::string_view kInfoHelp =
    "Opens the table TABLE of the database directory DIR (its data file DIR/TABLE.dat)\n"
    "for reading, checks its header and field definitions as an open with header checks\n"
    "does, and prints one JSON object (UTF-8) with the members:\n"
    "  version, change_counter, first_free_slot, next_slot, last_record_id,\n"
    "  last_autoinc, record_count, record_size, field_count, blob_field_count,\n"
    "  blob_block_size, last_blob_id, index_page_size: the numbers of the header;\n"
    "  last_updated: local date and time of the last header write, ISO 8601\n"
    "    (null when the stored value is no date of the years 1 to 9999);\n"
    "  description; encrypted (true or false); locale (the locale identifier,\n"
    "    0 for \"ANSI Standard\"); user_major, user_minor;\n"
    "  fields: one object per field in field order, with number, name, type (the\n"
    "    display name; \"WideString\" for the wide string), type_code, subtype, size\n"
    "    (the declared size), scale, physical_size, offset (in the record), required,\n"
    "    charcase (0 as entered, 1 lower case, 2 upper case), min, max, default (texts\n"
    "    of constants, \"\" when none), compression (BLOB compression level 0-9) and\n"
    "    description;\n"
    "  indexes (when the table has its index file): one object per index, the\n"
    "    primary first, with slot, name (\"\" for the primary index), fields (names in\n"
    "    key order), descending (per field), unique, nocase, compression (none,\n"
    "    dupbyte, trailbyte or full), key_size (bytes), root_page (0 for an empty\n"
    "    tree) and entries.\n"
    "Texts are converted from the engine's cp932.\n"
    "\n"
    "Options:\n"
    "  --password P   The password of an encrypted table; without it, the password in\n"
    "                 KURA_PASSWORD is used.\n"
    "\n"
    "An encrypted table keeps its header in plain form but enciphers its field\n"
    "definitions. Without --password, or with a wrong one, the header is printed with\n"
    "\"fields\": null, the engine error 10498 (\"Insufficient rights to the table '...',\n"
    "a password is required\") goes to standard error and the exit status is 1.\n"
    "\n"
    "Other failures print the engine's message on standard error and exit with status 1:\n"
    "a missing table (11010), a table of another format version (12035, 12036), a table\n"
    "written by an engine with another signature (12036), a damaged header or a data\n"
    "file that does not hold whole records (8961), a locale that is not installed\n"
    "(15878).\n";

// Engine texts such as names, descriptions and constant texts are cp932, and the writer expects
// UTF-8, so every text this file writes passes through here.
std::string Utf8(std::string_view cp932) { return platform::Cp932ToUtf8(cp932); }

// ISO 8601 local date and time to the millisecond, "2009-12-31T23:59:58.250".
std::optional<std::string> IsoDateTime(double dateTime) {
  // CivilDateTimeOf yields nothing for a stored value that is no valid date; WriteHeaderMembers
  // turns that into JSON null rather than a failure.
  const auto civil = CivilDateTimeOf(dateTime);
  if (!civil) return std::nullopt;
  // The formatted text is 23 characters plus the terminator for a four-digit year, inside the 32
  // bytes.
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02u:%02u:%02u.%03u", civil->date.year, civil->date.month,
                civil->date.day, civil->time.hour, civil->time.minute, civil->time.second, civil->time.millisecond);
  return std::string(text.data());
}

// Writes the members without braces so that RunInfo and WriteHeaderWithoutFields share them; the
// call order is the output order, and the tests compare the output character by character.
void WriteHeaderMembers(TJsonWriter& json, const TDataFileHeader& header) {
  json.Key("version");
  json.Number(header.prologue.version);
  json.Key("change_counter");
  json.Number(header.prologue.changeCounter);
  json.Key("first_free_slot");
  json.Number(header.firstFreeSlot);
  json.Key("next_slot");
  json.Number(header.nextSlot);
  json.Key("last_record_id");
  json.Number(header.lastRecordID);
  json.Key("last_autoinc");
  json.Number(header.lastAutoIncValue);
  json.Key("record_count");
  json.Number(header.recordCount);
  json.Key("record_size");
  json.Number(header.recordSize);
  json.Key("field_count");
  json.Number(header.fieldCount);
  json.Key("blob_field_count");
  json.Number(header.blobFieldCount);
  json.Key("blob_block_size");
  json.Number(header.blobBlockSize);
  json.Key("last_blob_id");
  json.Number(header.lastBlobID);
  json.Key("index_page_size");
  json.Number(header.indexPageSize);
  json.Key("last_updated");
  if (const auto lastUpdated = IsoDateTime(header.lastUpdated)) {
    json.String(*lastUpdated);
  } else {
    json.Null();
  }
  json.Key("description");
  json.String(Utf8(header.description));
  json.Key("encrypted");
  json.Bool(header.encrypted);
  json.Key("locale");
  json.Number(header.localeID);
  json.Key("user_major");
  json.Number(header.userMajorVersion);
  json.Key("user_minor");
  json.Number(header.userMinorVersion);
}

// The type is written both as the display name from FieldTypeName and as the raw type and subtype
// codes, because a subtype can change the name: type_code 1 with subtype 32 is expected as
// "WideString".
void WriteField(TJsonWriter& json, const TFieldDescriptor& field) {
  json.BeginObject();
  json.Key("number");
  json.Number(field.number);
  json.Key("name");
  json.String(Utf8(field.name));
  json.Key("type");
  json.String(FieldTypeName(field.type, field.subtype));
  json.Key("type_code");
  json.Number(field.type);
  json.Key("subtype");
  json.Number(field.subtype);
  json.Key("size");
  json.Number(field.declaredSize);
  json.Key("scale");
  json.Number(field.scale);
  json.Key("physical_size");
  json.Number(field.physicalSize);
  json.Key("offset");
  json.Number(field.offset);
  json.Key("required");
  json.Bool(field.required);
  json.Key("charcase");
  json.Number(field.charCase);
  json.Key("min");
  json.String(Utf8(field.minValue));
  json.Key("max");
  json.String(Utf8(field.maxValue));
  json.Key("default");
  json.String(Utf8(field.defaultValue));
  json.Key("compression");
  json.Number(field.compression);
  json.Key("description");
  json.String(Utf8(field.description));
  json.EndObject();
}

// The header alone, for a table whose fields cannot be read.
void WriteHeaderWithoutFields(TJsonWriter& json, const TDataFileHeader& header) {
  json.BeginObject();
  WriteHeaderMembers(json, header);
  // This runs while an engine error is on its way out, so the object is closed here and the output
  // stays complete JSON.
  json.Key("fields");
  json.Null();
  json.EndObject();
}

int RunInfo(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, kValueOptions);
  // Exactly one positional argument, the table path; the tests expect exit status 2, not an engine
  // error, for none or two.
  if (arguments.positionals.size() != 1) throw EUsageError("info takes one table name");
  const std::optional<std::string> password = PasswordFrom(arguments, kPasswordOption);

  TDataEngine engine;
  // The tests pass People, People.dat and People.DAT and expect the same output for each.
  const TTablePath path = ParseTablePath(arguments.positionals.front(), engine.TableDataExtension());
  TTableDataFile file(engine, path);
  // Failures up to the cipher step come before anything is written, so they leave the output
  // empty.
  file.Open();
  const TDataFileHeader header = ReadDataFileHeader(file, engine.Errors(), engine.EngineSignatureDigest());

  TJsonWriter json(context.out);
  // Empty until TableCipherFor returns; an engine error from it leaves through the catch below, so
  // *cipher further down always has a value.
  std::optional<TTableCipher> cipher;
  try {
    cipher = TableCipherFor(engine.Errors(), path.tableName, header, password.value_or(""));
  } catch (const EKuraEngineError&) {
    WriteHeaderWithoutFields(json, header);
    throw;
  }
  const std::vector<TFieldDescriptor> fields = ReadFieldDescriptors(file, header, *cipher);
  // The check needs the field definitions and the file size, so it can only run after
  // ReadFieldDescriptors.
  CheckDataFileHeader(engine.Errors(), path.tableName, header, fields, static_cast<std::uint64_t>(file.GetSize()));
  // Empty when the table has no index file; the "indexes" member is then left out.
  const auto indexes = ReadIndexSummaries(engine, path, header, *cipher, fields);

  // Every read and check has passed by now, so a failure in them never leaves a half-written
  // object.
  json.BeginObject();
  WriteHeaderMembers(json, header);
  json.Key("fields");
  json.BeginArray();
  for (const TFieldDescriptor& field : fields) WriteField(json, field);
  json.EndArray();
  if (indexes) WriteIndexesMember(json, *indexes);
  json.EndObject();
  return kExitSuccess;
}

}  // namespace

// The synopsis appears after "Usage: kura " in the command's help and the summary in the command
// list, as the tests check.
const TCommand kInfoCommand{
    .name = "info",
    .synopsis = "info [--password P] DIR/TABLE",
    .summary = "Print a table's header and field definitions as JSON",
    .help = kInfoHelp,
    .run = RunInfo,
};

}  // namespace kura::tool
