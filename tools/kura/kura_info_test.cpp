// Runs the built kura program on tables written with the table codecs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/table_format_test_support.h"

// The process environment, passed on to the spawned kura.
extern char** environ;

namespace kura {
namespace {

// One run of kura: its exit status and the complete texts of its standard output and error.
struct TRun {
  // Stays -1 when the spawn fails or kura ends other than by exiting.
  int status = -1;
  std::string out;
  std::string err;
};

class KuraInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kura_info_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  // The path has no extension unless the name has one; kura gets it as it is.
  std::string Table(const std::string& name) const { return directory_ + "/" + name; }

  // Runs kura with `arguments`, its output and errors captured in files of the directory.
  TRun Kura(const std::vector<std::string>& arguments) const {
    // Output goes to files rather than pipes, so nothing has to be read while kura runs; O_TRUNC
    // empties them for each run.
    const std::string outPath = directory_ + "/stdout.txt";
    const std::string errPath = directory_ + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // KURA_EXECUTABLE serves as the program path and as argv[0].
    std::vector<std::string> argumentTexts = {KURA_EXECUTABLE};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // posix_spawn wants char*, so the pointers come from the non-const strings of argumentTexts,
    // which outlive the call.
    for (std::string& argument : argumentTexts) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KURA_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    TRun run;
    // A failed spawn returns status -1 with empty texts, which each test's status check then
    // rejects.
    if (spawned != 0) return run;
    int waitStatus = 0;
    // Waiting for the exit before reading makes sure kura has written all of its output.
    waitpid(pid, &waitStatus, 0);
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
  }

  static std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // The table "People": a field of several kinds each, two slots (the second deleted).
  static format_test::TTableImage People(std::string_view password = "") {
    std::vector<TFieldDescriptor> fields = {
        {.number = 1, .name = "Name", .description = "\x96\xbc\x91\x4f \"x\"\\", .type = kTypeString,
         .declaredSize = 20, .required = true, .charCase = 2},
        {.number = 2, .name = "Born", .type = kTypeDate, .minValue = "1900-01-01", .maxValue = "2099-12-31",
         .defaultValue = "CURRENT_DATE"},
        {.number = 3, .name = "Note", .description = "tab\there", .type = kTypeBlob, .subtype = kSubtypeMemo,
         .compression = 6},
        {.number = 4, .name = "Kana", .type = kTypeString, .subtype = kSubtypeWideString, .declaredSize = 10},
        {.number = 5, .name = "Price", .type = kTypeBcd, .scale = 2},
    };
    format_test::TTableImage image = format_test::NewTableImage(std::move(fields), password);
    TDataFileHeader& header = image.header;
    header.prologue.changeCounter = 4;
    // The slot counts agree with the two slots below: the next slot, 3, is one past them, one
    // record remains, and slot 2 is the first free one.
    header.firstFreeSlot = 2;
    header.nextSlot = 3;
    header.lastRecordID = 2;
    header.recordCount = 1;
    header.lastBlobID = 1;
    header.lastUpdated = 40178.75;
    header.description = "\x8e\xd0\x88\xf5 table";
    // Written in hex and printed in decimal: 0x0411 is 1041 in the expected JSON.
    header.localeID = 0x0411;
    header.userMajorVersion = 3;
    header.userMinorVersion = 1;
    image.slots.assign(2, std::vector<std::uint8_t>(header.recordSize));
    image.slots[1][0] = 1;
    return image;
  }

  std::string directory_;
};

// The header part shared by the encrypted and plain outputs, up to user_minor; callers append
// either the fields array or "fields": null with the closing brace.
std::string PeopleHeaderJson(bool encrypted) {
  return std::string(
             "{\n"
             "  \"version\": 6,\n"
             "  \"change_counter\": 4,\n"
             "  \"first_free_slot\": 2,\n"
             "  \"next_slot\": 3,\n"
             "  \"last_record_id\": 2,\n"
             "  \"last_autoinc\": 0,\n"
             "  \"record_count\": 1,\n"
             "  \"record_size\": 120,\n"
             "  \"field_count\": 5,\n"
             "  \"blob_field_count\": 1,\n"
             "  \"blob_block_size\": 512,\n"
             "  \"last_blob_id\": 1,\n"
             "  \"index_page_size\": 1024,\n"
             "  \"last_updated\": \"2009-12-31T18:00:00.000\",\n"
             "  \"description\": \"社員 table\",\n"
             "  \"encrypted\": ") +
         (encrypted ? "true" : "false") +
         ",\n"
         "  \"locale\": 1041,\n"
         "  \"user_major\": 3,\n"
         "  \"user_minor\": 1,\n";
}

// Only the last field object ends without a comma, since the writer puts commas between values.
std::string FieldJson(const std::string& members, bool last = false) {
  return "    {\n" + members + "    }" + (last ? "\n" : ",\n");
}

// The field objects as the writer lays them out, then the end of the whole object; Note's
// description checks the tab escape.
const std::string kPeopleFieldsJson =
    "  \"fields\": [\n" +
    FieldJson("      \"number\": 1,\n      \"name\": \"Name\",\n      \"type\": \"String\",\n"
              "      \"type_code\": 1,\n      \"subtype\": 0,\n      \"size\": 20,\n      \"scale\": 0,\n"
              "      \"physical_size\": 21,\n      \"offset\": 25,\n      \"required\": true,\n"
              "      \"charcase\": 2,\n      \"min\": \"\",\n      \"max\": \"\",\n      \"default\": \"\",\n"
              "      \"compression\": 0,\n      \"description\": \"名前 \\\"x\\\"\\\\\"\n") +
    FieldJson("      \"number\": 2,\n      \"name\": \"Born\",\n      \"type\": \"Date\",\n"
              "      \"type_code\": 2,\n      \"subtype\": 0,\n      \"size\": 0,\n      \"scale\": 0,\n"
              "      \"physical_size\": 4,\n      \"offset\": 47,\n      \"required\": false,\n"
              "      \"charcase\": 0,\n      \"min\": \"1900-01-01\",\n      \"max\": \"2099-12-31\",\n"
              "      \"default\": \"CURRENT_DATE\",\n      \"compression\": 0,\n      \"description\": \"\"\n") +
    FieldJson("      \"number\": 3,\n      \"name\": \"Note\",\n      \"type\": \"Memo\",\n"
              "      \"type_code\": 3,\n      \"subtype\": 22,\n      \"size\": 0,\n      \"scale\": 0,\n"
              "      \"physical_size\": 8,\n      \"offset\": 52,\n      \"required\": false,\n"
              "      \"charcase\": 0,\n      \"min\": \"\",\n      \"max\": \"\",\n      \"default\": \"\",\n"
              "      \"compression\": 6,\n      \"description\": \"tab\\there\"\n") +
    FieldJson("      \"number\": 4,\n      \"name\": \"Kana\",\n      \"type\": \"WideString\",\n"
              "      \"type_code\": 1,\n      \"subtype\": 32,\n      \"size\": 10,\n      \"scale\": 0,\n"
              "      \"physical_size\": 21,\n      \"offset\": 61,\n      \"required\": false,\n"
              "      \"charcase\": 0,\n      \"min\": \"\",\n      \"max\": \"\",\n      \"default\": \"\",\n"
              "      \"compression\": 0,\n      \"description\": \"\"\n") +
    FieldJson("      \"number\": 5,\n      \"name\": \"Price\",\n      \"type\": \"BCD\",\n"
              "      \"type_code\": 8,\n      \"subtype\": 0,\n      \"size\": 0,\n      \"scale\": 2,\n"
              "      \"physical_size\": 34,\n      \"offset\": 83,\n      \"required\": false,\n"
              "      \"charcase\": 0,\n      \"min\": \"\",\n      \"max\": \"\",\n      \"default\": \"\",\n"
              "      \"compression\": 0,\n      \"description\": \"\"\n",
              true) +
    "  ]\n"
    "}\n";

// The same output is expected for all three spellings of the table, the upper-case extension
// included.
TEST_F(KuraInfoTest, ReportsTheHeaderAndTheFields) {
  People().WriteFile(Table("People.dat"));
  const std::string expected = PeopleHeaderJson(false) + kPeopleFieldsJson;
  for (const std::string name : {"People", "People.dat", "People.DAT"}) {
    SCOPED_TRACE(name);
    const TRun run = Kura({"info", Table(name)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

// Three password cases: none, a wrong one that differs from the right one only in case, and the
// right one.
TEST_F(KuraInfoTest, EncryptedTablesNeedThePasswordForTheirFields) {
  People("secret").WriteFile(Table("People.dat"));
  const std::string refusal =
      "Kura Engine Error # 10498 Insufficient rights to the table '" + Table("People") + "', a password is required\n";

  // Without the password, the plainly stored header still reaches standard output with fields
  // null, while the refusal goes to standard error.
  TRun run = Kura({"info", Table("People")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, PeopleHeaderJson(true) + "  \"fields\": null\n}\n");
  EXPECT_EQ(run.err, refusal);

  // The value also works after '='; a wrong password gets the same refusal as none.
  run = Kura({"info", "--password=Secret", Table("People")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, refusal);

  run = Kura({"info", "--password", "secret", Table("People")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PeopleHeaderJson(true) + kPeopleFieldsJson);
  EXPECT_EQ(run.err, "");
}

// Each case damages a fresh copy of the sound file and expects the engine's message on standard
// error with nothing on standard output.
TEST_F(KuraInfoTest, FailuresPrintTheEngineMessageAndExitWithStatus1) {
  struct TCase {
    std::string label;
    void (*damage)(std::vector<std::uint8_t>& file);
    std::string message;
  };
  // The labels name each damage: 5 and 9 in byte 8 as an older and an unknown version, byte 9
  // inverted as a foreign signature, and seven extra bytes as a partial record.
  const std::vector<TCase> cases = {
      {"older version", [](std::vector<std::uint8_t>& file) { file[8] = 5; },
       "Kura Engine Error # 12035 The table '%s' is not the correct version"},
      {"unknown version", [](std::vector<std::uint8_t>& file) { file[8] = 9; },
       "Kura Engine Error # 12036 The table or backup file '%s' is not valid"},
      {"foreign signature", [](std::vector<std::uint8_t>& file) { file[9] ^= 0xFF; },
       "Kura Engine Error # 12036 The table or backup file '%s' is not valid"},
      {"partial record", [](std::vector<std::uint8_t>& file) { file.resize(file.size() + 7); },
       "Kura Engine Error # 8961 Header information corrupt in the table '%s'"},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    std::vector<std::uint8_t> bytes = People().FileBytes();
    testCase.damage(bytes);
    // trunc replaces the whole file, so each case sees only its own bytes.
    std::ofstream(Table("People.dat"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const TRun run = Kura({"info", Table("People")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    std::string message = testCase.message;
    // %s stands for the table path without extension, as kura prints it.
    message.replace(message.find("%s"), 2, Table("People"));
    EXPECT_EQ(run.err, message + "\n");
  }
}

TEST_F(KuraInfoTest, AMissingTableIsReported) {
  const TRun run = Kura({"info", Table("Missing")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Kura Engine Error # 11010 Table or backup file '" + Table("Missing") + "' does not exist\n");
}

// Checks the command list and both ways of asking for one command's help, each of which must begin
// with the usage line and contain the notes on encrypted tables.
TEST_F(KuraInfoTest, HelpExplainsEveryCommand) {
  TRun run = Kura({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  info       Print a table's header and field definitions as JSON\n"), std::string::npos);
  EXPECT_NE(run.out.find("  help       Explain the tool, or one command\n"), std::string::npos);

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"help", "info"}, std::vector<std::string>{"info", "--help"}}) {
    run = Kura(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: kura info [--password P] DIR/TABLE\n"));
    EXPECT_NE(run.out.find("\"fields\": null"), std::string::npos);
    EXPECT_NE(run.out.find("10498"), std::string::npos);
  }
}

// Exit status 2 marks an unclear command line rather than an engine error: no command, an unknown
// one, no or two table names, an unknown option, --password without its value, help for an unknown
// command, and a directory with no table name.
TEST_F(KuraInfoTest, UnclearCommandLinesExitWithStatus2) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"bogus"}, std::vector<std::string>{"info"},
        std::vector<std::string>{"info", "a", "b"}, std::vector<std::string>{"info", "--colour", "x", "a"},
        std::vector<std::string>{"info", "a", "--password"}, std::vector<std::string>{"help", "bogus"},
        std::vector<std::string>{"info", directory_ + "/"}}) {
    const TRun run = Kura(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
  }
}

}  // namespace
}  // namespace kura
