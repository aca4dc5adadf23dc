/*
 * Tests storing, querying and listing the quest table against a real table in a temporary working
 * directory. Sample pages are extracted and stored, and a helper process reads the result. The
 * query's sort statements are compared with an in-memory stable sort of the expected rows.
 * TQuestList's run, title clicks, failure handling and listings are checked as well.
 */
#include "app/quest_store.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/cell_colour.h"
#include "app/grid_listing.h"
#include "app/quest_list.h"
#include "app/quest_query.h"
#include "app/quest_test_support.h"
#include "app/quest_table.h"
#include "app/row_listing.h"
#include "components/kura_engine.h"
#include "engine/storage/files/storage_test_support.h"

namespace questlist {
namespace {

using kura::storage_test::THelperProcess;
using kura::storage_test::TTempDirectory;

// Runs in the temporary directory as the window runs in its working directory.
class QuestStoreTest : public ::testing::Test {
 protected:
  // The table is closed in the destructor body, before any member, the directory included, is
  // destroyed.
  ~QuestStoreTest() override { quest_.Close(); }

  kura::TKuraEngineRef engine_;
  testing::TQuestWorkingDirectory directory_;
  kura::TKuraTable quest_;
};

TEST_F(QuestStoreTest, TheRunStoresExactlyTheStoredRowsForAnotherProcessToSee) {
  ConfigureQuestTable(quest_);
  // StoreQuestRows appends, so the table has to be active first.
  quest_.Open();  // a previous run's record, which the run removes
  QuestRow stale;
  stale.QName = "stale";
  // This record is posted and has to be gone after the restart.
  StoreQuestRows(quest_, std::span(&stale, 1));

  RestartQuestTable(quest_);
  EXPECT_EQ(quest_.RecordCount(), 0);
  std::vector<std::string> expected;
  std::size_t dropped = 0;
  const testing::TSamplePages sample = testing::ReadSamplePages("");
  for (const std::string_view path : kQuestPagePaths) {
    const std::vector<QuestRow> rows = ExtractQuestRows(sample.pages.at(std::string(path)));
    StoreQuestRows(quest_, rows);
    for (const QuestRow& row : rows) {
      if (row.Dropped) {
        ++dropped;
      } else {
        // Each kept row's stored form as the helper prints it, without its last character.
        std::string line = QuestRowLine(testing::AsStored(row), std::nullopt);
        line.pop_back();
        expected.push_back(line);
      }
    }
  }
  // Across the eleven pages, 363 rows are kept and 29 are dropped.
  EXPECT_EQ(expected.size(), 363u);  // the sample site's documented counts
  EXPECT_EQ(dropped, 29u);
  EXPECT_EQ(quest_.RecordCount(), 363);
  // After the last Post the table is back in browse state, with no record pending.
  EXPECT_EQ(quest_.State(), kura::platform::TDataSetState::dsBrowse);

  THelperProcess reader(KURA_TEST_HELPER);
  // A second process opening the directory sees all 363 records, so the posted rows are visible
  // outside this process.
  EXPECT_EQ(reader.Ask("open " + directory_.Path()), "ok 363");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Records come back in the order they were posted: page order, then row order.
    ASSERT_EQ(reader.Ask("next"), expected[i]) << "record " << i + 1;
  }
  EXPECT_EQ(reader.Ask("next"), "eof");
}

TEST_F(QuestStoreTest, EmptyingFailsWhileAnotherProcessHasTheTableOpen) {
  ConfigureQuestTable(quest_);
  THelperProcess reader(KURA_TEST_HELPER);
  ASSERT_EQ(reader.Ask("open " + directory_.Path()), "ok 0");
  try {
    RestartQuestTable(quest_);
    FAIL() << "the table was emptied while in use";
  } catch (const kura::EKuraEngineError& error) {
    // With the table open in another process, emptying throws an engine error carrying the code
    // the test expects.
    EXPECT_EQ(error.EngineCode(), 11013);
  }
  // RestartQuestTable stopped after SetActive(false), so the component stays inactive.
  EXPECT_FALSE(quest_.Active());
}

// The grid's text of a stored row: its nine columns joined with "|".
std::string GridLine(const QuestRow& row) {
  // Same column order as kQuestColumns, so it matches the query's fields joined the same way.
  return row.Level + "|" + row.Jyouken + "|" + row.QName + "|" + row.Basyo + "|" + std::to_string(row.HKin) + "|" +
         row.HKinS + "|" + std::to_string(row.HRP) + "|" + row.HRPS + "|" + row.Irai;
}

// The stored rows in the order a sort statement gives them: by its keys, ties in the
// order the rows were stored.
std::vector<QuestRow> SortedRows(std::vector<QuestRow> rows, std::string_view field, bool descending) {
  // Returns -1, 0 or 1 using the same keys as SortStatement; pairs that tie keep their stored
  // order through the stable sort.
  const auto compare = [&](const QuestRow& a, const QuestRow& b) -> int {
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const auto direction = [&](int c) { return descending ? -c : c; };
    // The second key, Level, is ascending in either direction, as in " DESC, Level".
    if (field == "HRP") return direction(order(a.HRP, b.HRP)) != 0 ? direction(order(a.HRP, b.HRP)) : order(a.Level, b.Level);
    // Level ties go by HRP descending whatever the direction, hence the negated order.
    if (field == "Level") return direction(order(a.Level, b.Level)) != 0 ? direction(order(a.Level, b.Level)) : -order(a.HRP, b.HRP);
    if (field == "QName") return direction(order(a.QName, b.QName));
    if (field == "HKin") return direction(order(a.HKin, b.HKin));
    // With no field every pair ties, so the unsorted query shows the rows in stored order.
    return 0;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const QuestRow& a, const QuestRow& b) { return compare(a, b) < 0; });
  return rows;
}

std::vector<std::string> SortedLines(const std::vector<QuestRow>& rows, std::string_view field, bool descending) {
  std::vector<std::string> lines;
  for (const QuestRow& row : SortedRows(rows, field, descending)) lines.push_back(GridLine(row));
  return lines;
}

TEST_F(QuestStoreTest, TheGridsQueryShowsTheStoredRowsInEverySortOrder) {
  ConfigureQuestTable(quest_);
  RestartQuestTable(quest_);
  const testing::TSamplePages sample = testing::ReadSamplePages("");
  for (const std::string_view path : kQuestPagePaths) {
    StoreQuestRows(quest_, ExtractQuestRows(sample.pages.at(std::string(path))));
  }
  const std::vector<QuestRow>& stored = sample.stored;

  kura::TKuraQuery data;
  ConfigureQuestQuery(data);
  // Reads every record of the open query into lines shaped like GridLine.
  const auto shown = [&] {
    std::vector<std::string> lines;
    for (data.First(); !data.Eof(); data.Next()) {
      std::string line;
      for (std::size_t i = 0; i < data.FieldCount(); ++i) line += (i > 0 ? "|" : "") + data.Fields(i).AsString();
      lines.push_back(line);
    }
    return lines;
  };
  data.Open();
  ASSERT_EQ(data.FieldCount(), kQuestColumns.size());
  // A lookup by "HKin" finds the persistent field named "Hkin".
  EXPECT_EQ(data.FieldByName("HKin").FieldName(), "Hkin");  // the persistent field, bound to HKin
  // Before any OpenSorted, the query runs its configured "select * from Quest".
  EXPECT_EQ(shown(), SortedLines(stored, "", false));
  for (const char* field : {"HRP", "Level", "QName", "HKin"}) {
    for (const bool descending : {true, false}) {
      OpenSorted(data, field, descending);
      // After OpenSorted, the sort statement is the query's only line.
      EXPECT_EQ(data.SQL(), std::vector<std::string>{SortStatement(field, descending)});
      EXPECT_EQ(shown(), SortedLines(stored, field, descending)) << SortStatement(field, descending);
    }
  }
  EXPECT_EQ(SortStatement("HRP", true), "SELECT * FROM Quest Order by HRP DESC, Level");
  EXPECT_EQ(SortStatement("Level", false), "SELECT * FROM Quest Order by Level, HRP DESC");
  EXPECT_EQ(SortStatement("QName", true), "SELECT * FROM Quest Order by QName DESC");
  // Field names pass through unchanged, case included.
  EXPECT_EQ(SortStatement("hrp", false), "SELECT * FROM Quest Order by hrp");
  // After the last open, RowsAffected equals the stored count.
  EXPECT_EQ(data.RowsAffected(), 363);
}

TEST_F(QuestStoreTest, ARunRefillsTheTableAndTitleClicksReSortAsTheWindowDoes) {
  const testing::TSamplePages sample = testing::ReadSamplePages("http://quests.test");
  TQuestList list;
  std::vector<std::string> fetched;
  const auto fetchPage = [&](const std::string& address) {
    fetched.push_back(address);
    return sample.pages.at(address);
  };
  list.Run("http://quests.test", fetchPage);
  // Run empties the table first, so the second run does not double the 363 records, although every
  // path is fetched again.
  list.Run("http://quests.test", fetchPage);  // a second run replaces the first run's rows
  // Eleven paths per run over two runs make 22 fetches, each formed as site plus path.
  ASSERT_EQ(fetched.size(), 2 * kQuestPagePaths.size());
  for (std::size_t i = 0; i < kQuestPagePaths.size(); ++i) {
    EXPECT_EQ(fetched[i], "http://quests.test" + std::string(kQuestPagePaths[i]));
  }
  EXPECT_EQ(list.CountText(), "363件");
  // The run leaves the direction descending, so the first click turns it ascending.
  EXPECT_TRUE(list.SortDescending());
  EXPECT_EQ(list.QData().SQL(), std::vector<std::string>{"SELECT * FROM Quest Order by HRP DESC, Level"});

  // Each click flips the direction first, also on a column that cannot sort.
  const std::vector<std::tuple<std::int32_t, bool, std::string>> clicks = {
      {2, true, "SELECT * FROM Quest Order by QName"},
      {2, true, "SELECT * FROM Quest Order by QName DESC"},
      {1, false, "SELECT * FROM Quest Order by QName DESC"},
      {0, true, "SELECT * FROM Quest Order by Level DESC, HRP DESC"},
      {4, true, "SELECT * FROM Quest Order by HKin"},
      {6, true, "SELECT * FROM Quest Order by HRP DESC, Level"},
      {8, false, "SELECT * FROM Quest Order by HRP DESC, Level"},
  };
  // The direction flips with every click. Column 2 gives QName ascending, then descending; 1 flips
  // the direction but keeps the statement; 0 gives Level descending; 4 gives HKin ascending; 6
  // gives HRP descending; 8 flips without re-sorting.
  for (const auto& [column, sorts, statement] : clicks) {
    EXPECT_EQ(list.TitleClick(column), sorts) << column;
    EXPECT_EQ(list.QData().SQL(), std::vector<std::string>{statement}) << column;
  }

  // Finish empties the table, so a fresh open of Quest finds no record.
  list.Finish();
  EXPECT_FALSE(list.QData().Active());
  ConfigureQuestTable(quest_);
  quest_.Open();
  EXPECT_EQ(quest_.RecordCount(), 0);
}

TEST_F(QuestStoreTest, APageThatCannotBeFetchedEndsTheRunWithTheRowsBeforeIt) {
  const testing::TSamplePages sample = testing::ReadSamplePages("http://quests.test");
  TQuestList list;
  std::size_t pages = 0;
  EXPECT_THROW(list.Run("http://quests.test",
                        [&](const std::string& address) {
                          // The third fetch throws, after two pages have been stored.
                          if (++pages == 3) throw std::runtime_error("no answer");
                          return sample.pages.at(address);
                        }),
               std::runtime_error);
  // Run closed QData at its start and never reached OpenSorted.
  EXPECT_FALSE(list.QData().Active());
  EXPECT_EQ(list.DQuest().State(), kura::platform::TDataSetState::dsBrowse);
  // The rows of the first two pages stay stored.
  EXPECT_GT(list.DQuest().RecordCount(), 0);
}

TEST_F(QuestStoreTest, TheTsvListingHoldsTheSortedRowsWithTheirColours) {
  const testing::TSamplePages sample = testing::ReadSamplePages("http://quests.test");
  TQuestList list;
  list.Run("http://quests.test", [&](const std::string& address) { return sample.pages.at(address); });
  // The reference holds an own HR of 40 and a fixed day, which the colour rules compare against.
  const ColourReference reference{40, std::chrono::year_month_day{std::chrono::year(2026), std::chrono::December, std::chrono::day(10)}};

  std::string expected = "LV\t条件\tクエスト名\t場所\t報酬金\t報酬金ALL\tHRP\tHRP ALL\t依頼内容\n";
  std::size_t coloured = 0;
  // The expected rows follow the run's final order: HRP descending, then Level.
  for (const QuestRow& row : SortedRows(sample.stored, "HRP", true)) {
    const auto jyouken = CellTextColour("Jyouken", row.Jyouken, reference.ownHR, reference.today);
    const auto qName = CellTextColour("QName", row.QName, reference.ownHR, reference.today);
    coloured += (jyouken ? 1 : 0) + (qName ? 1 : 0);
    for (const std::string& value : {row.Level, row.Jyouken, row.QName, row.Basyo, std::to_string(row.HKin), row.HKinS,
                                     std::to_string(row.HRP), row.HRPS, row.Irai}) {
      expected += EscapedUtf8(value) + "\t";
    }
    // Each TSV row carries nine escaped values, then the colour names of its Jyouken and QName
    // cells.
    expected += std::string(ColourName(jyouken)) + "\t" + std::string(ColourName(qName)) + "\n";
  }
  EXPECT_GT(coloured, 0u);  // the sample date and HR colour some cells
  EXPECT_EQ(GridListing(list.QData(), reference, TListingStyle::tsv), expected);

  // The terminal form pads the columns to their widths and colours only the coloured cells.
  const std::string terminal = GridListing(list.QData(), reference, TListingStyle::terminal);
  const std::string plain = GridListing(list.QData(), reference, TListingStyle::plain);
  // Only the terminal style writes escape sequences.
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_NE(terminal.find("\x1b[31m"), std::string::npos);
  EXPECT_TRUE(plain.starts_with("LV  条件"));
  // 364 lines: the title line and the 363 rows.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 364);
}

TEST_F(QuestStoreTest, ControlCharactersOfThePagesNeverReachTheTerminal) {
  ConfigureQuestTable(quest_);
  quest_.Open();
  QuestRow row;
  // Escape, carriage return, delete and bell are stored exactly as they came from a page.
  row.QName = "A\x1b[2J\rB";
  row.Irai = "C\x7f\x07" "D";
  StoreQuestRows(quest_, std::span(&row, 1));
  kura::TKuraQuery data;
  ConfigureQuestQuery(data);
  data.Open();
  const ColourReference reference{0, std::chrono::year_month_day{}};
  for (const TListingStyle style : {TListingStyle::plain, TListingStyle::terminal}) {
    const std::string listing = GridListing(data, reference, style);
    // Each control character is listed as "?": "A\x1b[2J\rB" becomes "A?[2J?B".
    EXPECT_NE(listing.find("A?[2J?B"), std::string::npos) << listing;
    EXPECT_NE(listing.find("C??D"), std::string::npos) << listing;
    // Neither listing contains any of these bytes, the terminal form included.
    EXPECT_EQ(listing.find_first_of("\x1b\r\x7f\x07"), std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace questlist
