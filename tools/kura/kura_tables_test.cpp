// Runs the built kura program's table commands and reads their results back with
// "kura info" and the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"
#include "engine/storage/tables/tables_test_support.h"
#include "tools/kura/field_type_names.h"
#include "tools/kura/kura_run_test_support.h"

namespace kura {
namespace {

using storage_test::TTempDirectory;
using tool_test::TKuraRun;

// A test password; the password test checks that it never appears in any output.
constexpr std::string_view kSecret = "s3cr3t-Pa55";

// directory_ holds only the tables and the lock file, scratch_ the captured output, so the OnDisk
// and lock-file checks see only what kura itself wrote.
class KuraTablesTest : public ::testing::Test {
 protected:
  // Commands take a table as its full path, DIR/TABLE.
  std::string Table(const std::string& name) const { return directory_.File(name); }
  bool OnDisk(const std::string& file) const { return std::filesystem::exists(directory_.File(file)); }
  TKuraRun Kura(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) const {
    return tool_test::RunKura(arguments, scratch_.Path(), environment);
  }
  // A missing file gives an empty vector, since the unopened stream yields no characters.
  std::vector<std::uint8_t> FileBytes(const std::string& name) const {
    std::ifstream file(directory_.File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::vector<std::uint8_t> LockFileBytes() const { return FileBytes("kura.lck"); }

  TTempDirectory directory_;
  TTempDirectory scratch_;
};

// The members "kura info" prints for one field, from "number" to "required".
std::string FieldJson(int number, const std::string& name, const std::string& type, int typeCode, int subtype,
                      int size, int scale) {
  // The exact text with info's six-space indent, stopping before "required"; the leading number
  // pins the match to one field's block.
  return "      \"number\": " + std::to_string(number) + ",\n      \"name\": \"" + name + "\",\n      \"type\": \"" +
         type + "\",\n      \"type_code\": " + std::to_string(typeCode) + ",\n      \"subtype\": " +
         std::to_string(subtype) + ",\n      \"size\": " + std::to_string(size) + ",\n      \"scale\": " +
         std::to_string(scale) + ",\n";
}

std::string RequiredJson(bool required) { return std::string("\"required\": ") + (required ? "true" : "false"); }

TEST_F(KuraTablesTest, CreateWritesTablesThatInfoReadsBackFieldForField) {
  struct TFieldCase {
    std::string option;
    std::string name;
    std::string type;
    int size;
    int scale;
    bool required;
  };
  // Every type name, with the sizes and scales the engine keeps.
  const std::vector<TFieldCase> cases = {
      {"Level:String:4", "Level", "String", 4, 0, false},
      {"Code:fixedchar:3:required", "Code", "FixedChar", 3, 0, true},
      {"Kana:WideString:10", "Kana", "WideString", 10, 0, false},
      {"Key:GUID:38", "Key", "GUID", 38, 0, false},
      {"Born:Date", "Born", "Date", 0, 0, false},
      {"Blob:BLOB", "Blob", "BLOB", 0, 0, false},
      {"Note:Memo", "Note", "Memo", 0, 0, false},
      {"Photo:Graphic", "Photo", "Graphic", 0, 0, false},
      {"Done:Boolean:required", "Done", "Boolean", 0, 0, true},
      {"Small:SmallInt", "Small", "SmallInt", 0, 0, false},
      {"Count:Integer", "Count", "Integer", 0, 0, false},
      {"Serial:AutoInc", "Serial", "AutoInc", 0, 0, false},
      {"Ratio:Float", "Ratio", "Float", 0, 0, false},
      {"Money:Currency", "Money", "Currency", 0, 0, false},
      {"Price:BCD::2", "Price", "BCD", 0, 2, false},
      {"Raw:Bytes:8", "Raw", "Bytes", 8, 0, false},
      {"At:Time", "At", "Time", 0, 0, false},
      {"Stamp:Timestamp", "Stamp", "Timestamp", 0, 0, false},
      {"Word:Word", "Word", "Word", 0, 0, false},
      {"Var:VarBytes:16", "Var", "VarBytes", 16, 0, false},
      {"Big:LargeInt", "Big", "LargeInt", 0, 0, false},
      {"名前:String:20", "名前", "String", 20, 0, false},
  };
  // "0x800" checks that hexadecimal is accepted (info reports 2048) and "--blob-block-size=1024"
  // checks the NAME=VALUE form.
  std::vector<std::string> arguments = {"create", Table("Everything"), "--description", "説明 of all",
                                        "--index-page-size", "0x800", "--blob-block-size=1024", "--locale", "1041"};
  for (const TFieldCase& field : cases) {
    arguments.push_back("--field");
    arguments.push_back(field.option);
  }
  const TKuraRun created = Kura(arguments);
  // A type name may be given in any letter case ("fixedchar" is reported as FixedChar), and
  // "BCD::2" leaves the size empty and sets the scale to 2.
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "");
  EXPECT_TRUE(OnDisk("Everything.dat"));
  EXPECT_TRUE(OnDisk("Everything.idx"));
  // The .blb file is written here because three fields (Blob, Memo, Graphic) are blob fields, the
  // blob_field_count checked below.
  EXPECT_TRUE(OnDisk("Everything.blb"));

  const TKuraRun info = Kura({"info", Table("Everything")});
  ASSERT_EQ(info.status, 0) << info.err;
  // 22 is the number of cases, one field each.
  EXPECT_NE(info.out.find("\"field_count\": 22,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"blob_field_count\": 3,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"blob_block_size\": 1024,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"index_page_size\": 2048,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"description\": \"説明 of all\",\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"locale\": 1041,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"user_major\": 1,\n"), std::string::npos);
  // The search resumes where the last field matched, so the fields must appear in the cases'
  // order, numbered from 1.
  std::size_t position = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TFieldCase& field = cases[i];
    SCOPED_TRACE(field.option);
    // Type code and subtype come from the tool's own name table, so info is checked against that
    // table rather than against fixed numbers.
    const TFieldTypeInfo& type = *tool::FieldTypeNamed(field.type);
    position = info.out.find(FieldJson(static_cast<int>(i + 1), field.name, field.type, type.type, type.subtype,
                                       field.size, field.scale),
                             position);
    ASSERT_NE(position, std::string::npos);
    // Both finds land on the same place only when the next "required" member after this field
    // holds the expected value.
    EXPECT_EQ(info.out.find("\"required\": ", position), info.out.find(RequiredJson(field.required), position));
  }
}

TEST_F(KuraTablesTest, TheSampleQuestTableIsCreatedFromItsFieldList) {
  // One field option per line of the sample list; KURA_SOURCE_DIR is given by the build.
  std::ifstream list(std::string(KURA_SOURCE_DIR) + "/samples/quest.fields");
  std::vector<std::string> arguments = {"create", Table("Quest")};
  std::string line;
  while (std::getline(list, line)) arguments.insert(arguments.end(), {"--field", line});
  // 11 lines give "create", the table and 11 "--field" pairs: 2 + 22 arguments.
  ASSERT_EQ(arguments.size(), 2 + 2 * 11u);
  ASSERT_EQ(Kura(arguments).status, 0);
  // The test expects no blob file for this field list.
  EXPECT_FALSE(OnDisk("Quest.blb"));
  const TKuraRun info = Kura({"info", Table("Quest")});
  EXPECT_NE(info.out.find(FieldJson(2, "QName", "String", 1, 0, 50, 0)), std::string::npos);
  EXPECT_NE(info.out.find(FieldJson(9, "HRP", "Integer", 6, 0, 0, 0)), std::string::npos);

  // Creating the same table again is refused by the engine (status 1), not by the tool.
  const TKuraRun again = Kura(arguments);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "Kura Engine Error # 13060 The table 'Quest' already exists\n");
}

TEST_F(KuraTablesTest, CreateDefinesThePrimaryAndSecondaryIndexes) {
  // Index options: "compress=none" on the primary, "unique:nocase" flags, "/desc" per field and a
  // compression name.
  ASSERT_EQ(Kura({"create", Table("People"), "--field", "Id:Integer", "--field", "Name:String:30", "--field",
                  "Age:SmallInt", "--primary", "Id:compress=none", "--index", "ByName:Name:unique:nocase", "--index",
                  "ByAge:Age/desc,Name:compress=dupbyte", "--index-page-size", "2048"})
                .status,
            0);
  const TKuraRun info = Kura({"info", Table("People")});
  ASSERT_EQ(info.status, 0) << info.err;
  // Each text is a fragment of info's JSON with its exact indentation; slot 0 is the primary
  // index, whose name is empty.
  for (const std::string expected :
       {"\"slot\": 0,\n      \"name\": \"\",\n      \"fields\": [\n        \"Id\"\n      ]",
        "\"slot\": 1,\n      \"name\": \"ByName\",\n      \"fields\": [\n        \"Name\"\n      ]",
        "\"descending\": [\n        false\n      ],\n      \"unique\": true,\n      \"nocase\": true",
        "\"slot\": 2,\n      \"name\": \"ByAge\",\n      \"fields\": [\n        \"Age\",\n        \"Name\"\n      ]",
        "\"descending\": [\n        true,\n        false\n      ],\n      \"unique\": false,\n      \"nocase\": false,\n"
        "      \"compression\": \"dupbyte\""}) {
    EXPECT_NE(info.out.find(expected), std::string::npos) << expected << "\n" << info.out;
  }
  const TKuraRun check = Kura({"check", Table("People")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "ok\n");

  // An index naming an unknown field is refused with status 2 before any file is written.
  const TKuraRun unknownField = Kura({"create", Table("Other"), "--field", "A:Integer", "--index", "ByB:B"});
  EXPECT_EQ(unknownField.status, 2);
  EXPECT_FALSE(OnDisk("Other.dat"));
}

TEST_F(KuraTablesTest, LockFileTheCommandsLeaveFollowsTheFormat) {
  ASSERT_EQ(Kura({"create", Table("Alpha"), "--field", "A:Integer"}).status, 0);
  // Version 1, length 4: no table yet when the lock file was made.
  EXPECT_EQ(LockFileBytes(), (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 0, 0, 0}));
  ASSERT_EQ(Kura({"create", Table("beta"), "--field", "B:Integer"}).status, 0);
  EXPECT_EQ(LockFileBytes(), (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 0, 0, 0}));

  // A new lock file lists the tables present, in name order, as short strings.
  std::filesystem::remove(directory_.File("kura.lck"));
  // With the lock file removed, the next command writes a new one listing both tables: length 4 +
  // (1 + 5 for "Alpha") + (1 + 4 for "beta") = 15.
  ASSERT_EQ(Kura({"empty", Table("Alpha")}).status, 0);
  EXPECT_EQ(LockFileBytes(), (std::vector<std::uint8_t>{1, 0, 0, 0, 15, 0, 0, 0, 5, 'A', 'l', 'p', 'h', 'a', 4, 'b',
                                                       'e', 't', 'a'}));
}

TEST_F(KuraTablesTest, EmptyDropAndRenameWorkThroughTheTableLayer) {
  {
    // The table is built through the engine, with three records and one blob ID taken, and is
    // closed before kura runs on it.
    TDataEngine engine;
    TDataDirectory& database = engine.CreateSession("test")->OpenDatabase(directory_.Path());
    table_test::CreateSampleTable(database, "Log");
    TDataTable& table = database.OpenTable("Log", true);
    for (std::int32_t count = 1; count <= 3; ++count) table_test::AppendRecord(table, count);
    table.TakeBlobID();
    database.CloseTable(table);
  }
  // Emptying resets the records, record IDs and slots but keeps the last blob ID at 1.
  ASSERT_EQ(Kura({"empty", Table("Log")}).status, 0);
  const TKuraRun info = Kura({"info", Table("Log")});
  EXPECT_NE(info.out.find("\"next_slot\": 1,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"last_record_id\": 0,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"record_count\": 0,\n"), std::string::npos);
  EXPECT_NE(info.out.find("\"last_blob_id\": 1,\n"), std::string::npos);

  {
    // A table another process uses is neither renamed nor dropped.
    TDataEngine engine;
    TDataDirectory& database = engine.CreateSession("test")->OpenDatabase(directory_.Path());
    // The table stays open in this process while kura tries to drop and rename it.
    TDataTable& user = database.OpenTable("Log", false);
    const TKuraRun refused = Kura({"drop", Table("Log")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Kura Engine Error # 11013 Access denied to table or backup file 'Log'\n");
    EXPECT_EQ(Kura({"rename", Table("Log"), "Journal"}).status, 1);
    database.CloseTable(user);
  }
  // Table names match in any letter case: "log" finds Log and "JOURNAL" finds Journal; renaming
  // moves all three files.
  ASSERT_EQ(Kura({"rename", Table("log"), "Journal"}).status, 0);
  EXPECT_FALSE(OnDisk("Log.dat"));
  EXPECT_TRUE(OnDisk("Journal.dat"));
  EXPECT_TRUE(OnDisk("Journal.idx"));
  EXPECT_TRUE(OnDisk("Journal.blb"));
  ASSERT_EQ(Kura({"drop", Table("JOURNAL")}).status, 0);
  EXPECT_FALSE(OnDisk("Journal.dat"));
  EXPECT_FALSE(OnDisk("Journal.idx"));
  EXPECT_FALSE(OnDisk("Journal.blb"));
  // Dropping a table a second time fails with the engine's "does not exist" error.
  const TKuraRun missing = Kura({"drop", Table("Journal")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Kura Engine Error # 11010 Table or backup file 'Journal' does not exist\n");
}

// The full-text descriptor (slot 31) of an index file, at 512 + 768 * 31.
constexpr std::size_t kTextDescriptorOffset = 512 + 768 * 31;
// 512 + 768 * 31 = 24320 is where slot 31's 768 bytes start.
constexpr std::size_t kTextDescriptorSize = 768;

TEST_F(KuraTablesTest, NewAndEmptiedTablesCarryTheDefaultFullTextDescriptor) {
  // "Sys Text" as a short string, key size 68, not unique, full compression, no fields,
  // no subtree counts.
  std::vector<std::uint8_t> expected(kTextDescriptorSize, 0);
  const std::string name = "Sys Text";
  // The short string's first byte is its length, 8, followed by the 8 characters.
  expected[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), expected.begin() + 1);
  expected[61] = 68;
  expected[129] = 3;
  expected[515] = 1;
  const auto textDescriptor = [this] {
    const std::vector<std::uint8_t> bytes = FileBytes("Notes.idx");
    // A file too short for slot 31 gives an empty result, so the comparison fails instead of
    // reading past its end.
    if (bytes.size() < kTextDescriptorOffset + kTextDescriptorSize) return std::vector<std::uint8_t>{};
    return std::vector<std::uint8_t>(bytes.begin() + kTextDescriptorOffset,
                                     bytes.begin() + kTextDescriptorOffset + kTextDescriptorSize);
  };

  ASSERT_EQ(Kura({"create", Table("Notes"), "--field", "Text:String:40"}).status, 0);
  EXPECT_EQ(textDescriptor(), expected);

  // A table written with slot 31 zero still opens; emptying gives it the default.
  std::vector<std::uint8_t> bytes = FileBytes("Notes.idx");
  // The descriptor is zeroed and the file rewritten in place, the index file the next commands
  // read.
  std::fill_n(bytes.begin() + kTextDescriptorOffset, kTextDescriptorSize, 0);
  std::ofstream(directory_.File("Notes.idx"), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(Kura({"check", Table("Notes")}).out, "ok\n");
  ASSERT_EQ(Kura({"empty", Table("Notes")}).status, 0);
  EXPECT_EQ(textDescriptor(), expected);
  EXPECT_EQ(Kura({"check", Table("Notes")}).out, "ok\n");
}

TEST_F(KuraTablesTest, PasswordsComeFromTheOptionOrTheEnvironmentAndAreNeverPrinted) {
  const std::string environment = "KURA_PASSWORD=" + std::string(kSecret);
  // A password comes from --encrypt P, or from KURA_PASSWORD when only --encrypted is given.
  ASSERT_EQ(Kura({"create", Table("Given"), "--encrypt", std::string(kSecret), "--field", "A:Integer"}).status, 0);
  ASSERT_EQ(Kura({"create", Table("FromEnv"), "--encrypted", "--field", "A:Integer"}, {environment}).status, 0);
  for (const std::string table : {"Given", "FromEnv"}) {
    SCOPED_TRACE(table);
    const TKuraRun withoutPassword = Kura({"info", Table(table)});
    // Without a password, info fails with 1 but still writes what it can read, including
    // "encrypted": true.
    EXPECT_EQ(withoutPassword.status, 1);
    EXPECT_NE(withoutPassword.out.find("\"encrypted\": true"), std::string::npos);
    EXPECT_EQ(Kura({"info", Table(table)}, {environment}).status, 0);
    EXPECT_EQ(Kura({"info", "--password", std::string(kSecret), Table(table)}).status, 0);
    EXPECT_EQ(Kura({"empty", Table(table)}, {environment}).status, 0);
    const TKuraRun refused = Kura({"empty", Table(table)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Kura Engine Error # 10498 Insufficient rights to the table '" + table +
                               "', a password is required\n");
  }

  // An empty KURA_PASSWORD, and both sources given at once, are usage errors (status 2): no table
  // files are made and the secret is never echoed.
  const TKuraRun noPassword = Kura({"create", Table("None"), "--encrypted", "--field", "A:Integer"}, {"KURA_PASSWORD="});
  EXPECT_EQ(noPassword.status, 2);
  const TKuraRun both = Kura({"create", Table("Both"), "--encrypted", "--encrypt", std::string(kSecret), "--field",
                              "A:Integer"},
                             {environment});
  EXPECT_EQ(both.status, 2);
  for (const TKuraRun& run : {noPassword, both}) {
    EXPECT_EQ(run.out.find(kSecret), std::string::npos);
    EXPECT_EQ(run.err.find(kSecret), std::string::npos);
  }
  EXPECT_FALSE(OnDisk("None.dat"));
  EXPECT_FALSE(OnDisk("Both.dat"));
}

TEST_F(KuraTablesTest, BadCommandLinesAndDefinitionsAreRefused) {
  struct TCase {
    std::vector<std::string> arguments;
    int status;
    std::string errorStart;
  };
  // Status 2 cases are refused by the tool's own parsing, status 1 cases by the engine; "A" and
  // "a" count as the same field name, and an empty --encrypt password passes the tool but not the
  // engine.
  const std::vector<TCase> cases = {
      {{"create", "T"}, 2, "kura: create needs at least one --field"},
      {{"create", "T", "--field", "A:Text"}, 2, "kura: field A:Text: unknown type Text"},
      {{"create", "T", "--field", "A"}, 2, "kura: field A: expected NAME:TYPE"},
      {{"create", "T", "--field", "A:String:x"}, 2, "kura: invalid size in field A:String:x: x"},
      {{"create", "T", "--field"}, 2, "kura: option --field needs a value"},
      {{"create", "T", "--field", "A:Integer", "--locale", "-1"}, 2, "kura: invalid locale: -1"},
      {{"create", "T", "--field", "A:String:999"}, 1, "Kura Engine Error # 10000 "},
      {{"create", "T", "--field", "A:Integer", "--field", "a:Integer"}, 1, "Kura Engine Error # 10038 "},
      {{"create", "T", "--field", "A:Integer", "--index-page-size", "100"}, 1, "Kura Engine Error # 9487 "},
      {{"create", "T", "--field", "A:Integer", "--locale", "12345"}, 1, "Kura Engine Error # 15878 "},
      {{"create", "T", "--field", "A:Integer", "--encrypt", ""}, 1, "Kura Engine Error # 10015 "},
      {{"rename", "T", "sub/U"}, 2, "kura: the new name is a table name without directory"},
      {{"locales", "extra"}, 2, "kura: locales takes no arguments"},
  };
  for (const TCase& test : cases) {
    std::vector<std::string> arguments = test.arguments;
    // The table name becomes a path in directory_, so nothing is written elsewhere.
    if (arguments.size() > 1) arguments[1] = Table(arguments[1]);
    SCOPED_TRACE(arguments[0] + " " + (arguments.size() > 2 ? arguments[2] : ""));
    const TKuraRun run = Kura(arguments);
    EXPECT_EQ(run.status, test.status);
    // Compared by prefix; a shorter error text gives a shorter substring and so fails.
    EXPECT_EQ(run.err.substr(0, test.errorStart.size()), test.errorStart);
  }
  EXPECT_FALSE(OnDisk("T.dat"));
}

TEST_F(KuraTablesTest, LocalesListsIdentifierNameAndAbbreviation) {
  const TKuraRun run = Kura({"locales"});
  ASSERT_EQ(run.status, 0);
  // Lines are identifier, name and abbreviation separated by tabs; the first line is these 21
  // characters.
  EXPECT_EQ(run.out.substr(0, 21), "0\tANSI Standard\tANSI\n");
  EXPECT_NE(run.out.find("\n1041\tJapanese (Japan)\tJPN\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n66567\tGerman (German Phone Book)\tDEP\n"), std::string::npos);
}

}  // namespace
}  // namespace kura
