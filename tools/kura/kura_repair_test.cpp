// Runs the built kura program's maintenance commands: "kura verify" and "kura repair" on
// tables that damage or a killed writer left behind, and "kura upgrade".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"
#include "tools/kura/kura_run_test_support.h"

namespace kura {
namespace {

using storage_test::TTempDirectory;
using tool_test::TKuraRun;

// A name in load order, a count and notes of a varying number of blocks (none for every
// ninth record), which the default primary index on Name keeps in load order.
const std::vector<std::string> kCreateArguments = {"--field", "Name:String:12:required", "--field", "Count:Integer",
                                                   "--field", "Notes:Memo",              "--primary", "Name",
                                                   "--index", "ByCount:Count",          "--blob-block-size", "64",
                                                   "--index-page-size", "1024"};
// The load file's header, with the fields in create order.
constexpr std::string_view kHeader = "Name\tCount\tNotes";

// Splits text at newlines. getline drops each newline, and a trailing newline adds no empty last
// element.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The table lives in directory_, while the load file and kura's output files live in scratch_. The
// kill test can therefore wipe the table directory without losing its load file.
class KuraRepairTest : public ::testing::Test {
 protected:
  std::string Table() const { return directory_.File("Items"); }
  TKuraRun Kura(const std::vector<std::string>& arguments) const { return tool_test::RunKura(arguments, scratch_.Path()); }
  void Create() const {
    std::vector<std::string> arguments = {"create", Table()};
    arguments.insert(arguments.end(), kCreateArguments.begin(), kCreateArguments.end());
    const TKuraRun create = Kura(arguments);
    ASSERT_EQ(create.status, 0) << create.err;
  }
  // The load file of `count` records; returns its record lines.
  std::vector<std::string> WriteLoadFile(int count) const {
    std::vector<std::string> rows;
    std::ofstream file(LoadFile());
    file << kHeader << '\n';
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "R%06d", i);
      std::string notes;
      for (int word = 0; word < i % 9; ++word) notes += "note" + std::to_string(i) + " ";
      rows.push_back(std::string(name) + "\t" + std::to_string(i) + "\t" + (notes.empty() ? "\\N" : notes));
      file << rows.back() << '\n';
    }
    return rows;
  }
  std::string LoadFile() const { return scratch_.File("load.txt"); }

  // The records the table holds as another user sees them: changes that completed.
  std::uint32_t CommittedRecords() const {
    TDataEngine engine;
    TDataSession& session = *engine.CreateSession("observer");
    TDataCursor cursor(session.OpenDatabase(directory_.Path()));
    cursor.OpenCursor("Items");
    return cursor.Table().Header().recordCount;
  }

  TTempDirectory directory_;
  TTempDirectory scratch_;
};

TEST_F(KuraRepairTest, RepairBringsBackEveryRecordLoadedBeforeTheLoaderWasKilled) {
  constexpr int kRounds = 6;
  // Written once and loaded again each round. 30000 records are meant to outlast the waits below.
  const std::vector<std::string> rows = WriteLoadFile(30000);
  // A new seed each run, shown in failures so that a failing round's timing can be replayed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, 200);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round starts from an empty table directory.
    std::filesystem::remove_all(directory_.Path());
    std::filesystem::create_directories(directory_.Path());
    Create();
    std::uint32_t committed = 0;
    {
      // --per-record commits each record on its own, so a kill leaves some records committed and
      // at most one half written.
      tool_test::TKuraProcess load({"load", "--per-record", Table(), LoadFile()}, scratch_.Path());
      while (load.Running() && CommittedRecords() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
      // Reading held the loader up (its lock retries wait): the kill comes later, mid-load.
      committed = CommittedRecords();
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
      // If the load had already finished, the round would say nothing about repair, so it fails
      // with the loader's errors.
      ASSERT_TRUE(load.Running()) << load.Errors();
      // SIGKILL, so the loader gets no chance to close the table.
      load.Kill();
    }

    const TKuraRun repair = Kura({"repair", Table()});
    ASSERT_EQ(repair.status, 0) << repair.out << repair.err;
    const TKuraRun verify = Kura({"verify", Table()});
    EXPECT_EQ(verify.status, 0) << "after\n" << repair.out << verify.out;
    const TKuraRun check = Kura({"check", Table()});
    EXPECT_EQ(check.out, "ok\n") << repair.out << check.err;

    const TKuraRun dump = Kura({"dump", Table()});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::vector<std::string> dumped = Lines(dump.out);
    ASSERT_FALSE(dumped.empty());
    EXPECT_EQ(dumped.front(), kHeader);
    dumped.erase(dumped.begin());
    // Repair must not lose any record counted as committed.
    ASSERT_GE(dumped.size(), committed) << repair.out;
    ASSERT_LE(dumped.size(), rows.size());
    // Every record is whole; only the one being written at the kill may have lost its notes.
    for (std::size_t i = 0; i + 1 < dumped.size(); ++i) ASSERT_EQ(dumped[i], rows[i]) << repair.out;
    if (!dumped.empty()) {
      const std::string& last = dumped.back();
      const std::string& loaded = rows[dumped.size() - 1];
      // The row with its notes column turned to \N. rfind finds the tab before the notes, since
      // notes contain no tab. For example, R000005's five words become \N.
      const std::string withoutNotes = loaded.substr(0, loaded.rfind('\t')) + "\t\\N";
      // Lost notes are allowed only for a record beyond the committed count.
      EXPECT_TRUE(last == loaded || (dumped.size() > committed && last == withoutNotes)) << last << "\n" << repair.out;
    }
  }
}

TEST_F(KuraRepairTest, VerifyExitsWithOneOnProblemsAndRepairMendsThem) {
  Create();
  WriteLoadFile(200);
  ASSERT_EQ(Kura({"load", Table(), LoadFile()}).status, 0);
  const TKuraRun sound = Kura({"verify", Table()});
  EXPECT_EQ(sound.status, 0);
  // Four lines of output for a sound table.
  EXPECT_EQ(Lines(sound.out).size(), 4u) << sound.out;

  // With the index file gone, verify finds the table damaged.
  std::filesystem::remove(directory_.File("Items.idx"));
  const TKuraRun damaged = Kura({"verify", Table()});
  EXPECT_EQ(damaged.status, 1);
  const std::vector<std::string> log = Lines(damaged.out);
  ASSERT_GE(log.size(), 6u) << damaged.out;
  EXPECT_TRUE(log[0].starts_with("Verification of table ")) << log[0];
  EXPECT_EQ(log[2], "The index file was missing and was made anew without the table's index definitions");
  EXPECT_EQ(log[5], "Indexes do not match record data and are invalid");

  const TKuraRun repair = Kura({"repair", "--force-index-rebuild", Table()});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_TRUE(Lines(repair.out).front().starts_with("Repair of table ")) << repair.out;
  EXPECT_EQ(Kura({"verify", Table()}).status, 0);
  EXPECT_EQ(Kura({"check", Table()}).out, "ok\n");
  // The header plus all 200 records.
  EXPECT_EQ(Lines(Kura({"dump", Table()}).out).size(), 201u);
}

TEST_F(KuraRepairTest, UpgradeNamesTheVersionItFindsAndLeavesTheTableAlone) {
  struct TVersionCase {
    std::uint8_t version;
    std::string line;
  };
  const std::vector<TVersionCase> cases = {
      {6, "Table Items is already at the highest table version of 4.00, upgrade aborted"},
      {7, "Table Items is already at a higher table version then the current engine version"},
      {5, "Table Items has the table version 3.00, whose layout this engine cannot convert, upgrade aborted"},
  };
  Create();
  for (const TVersionCase& version : cases) {
    SCOPED_TRACE(static_cast<int>(version.version));
    {
      // in | out opens without truncating, so only the byte at offset 8 changes. The stream closes
      // at the end of the block, before upgrade runs.
      std::fstream data(directory_.File("Items.dat"), std::ios::binary | std::ios::in | std::ios::out);
      data.seekp(8);
      data.put(static_cast<char>(version.version));
    }
    const TKuraRun upgrade = Kura({"upgrade", Table()});
    EXPECT_EQ(upgrade.status, 1) << upgrade.err;
    // Each byte written is paired with the single line upgrade must print.
    EXPECT_EQ(upgrade.out, version.line + "\n");
  }
  // A table that does not exist also exits with 1.
  EXPECT_EQ(Kura({"upgrade", directory_.File("Missing")}).status, 1);
}

}  // namespace
}  // namespace kura
