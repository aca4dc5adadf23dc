#include "app/quest_store.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/quest_query.h"
#include "app/quest_table.h"
#include "app/row_listing.h"
#include "components/kura_engine.h"
#include "engine/common/cp932_cut.h"
#include "engine/storage/files/storage_test_support.h"
#include "platform/browser/page_normaliser.h"

namespace questlist {
namespace {

using kura::storage_test::THelperProcess;
using kura::storage_test::TTempDirectory;

// The pages in the order the run fetches them.
constexpr const char* kPages[] = {"sn", "sk", "hn", "en", "df", "ta", "ft", "sp", "rd", "wn", "gn"};

std::vector<QuestRow> SamplePageRows(const std::string& page) {
  std::ifstream file(KURA_SOURCE_DIR "/samples/site/lanthor/quest/questkai" + page + "_l.htm", std::ios::binary);
  EXPECT_TRUE(file) << page;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ExtractQuestRows(kura::platform::NormalisePage(bytes));
}

// A string as a String field of `size` bytes keeps it: cut on a character boundary, without
// trailing blanks.
std::string Stored(const std::string& text, std::size_t size) {
  std::string stored(kura::CutCp932(text, size));
  stored.erase(stored.find_last_not_of(' ') + 1);
  return stored;
}

QuestRow AsStored(QuestRow row) {
  row.Level = Stored(row.Level, kLevelSize);
  row.QName = Stored(row.QName, kQNameSize);
  row.Basyo = Stored(row.Basyo, kBasyoSize);
  row.Jikan = Stored(row.Jikan, kJikanSize);
  row.KKin = Stored(row.KKin, kKKinSize);
  row.HKinS = Stored(row.HKinS, kHKinSSize);
  row.HRPS = Stored(row.HRPS, kHRPSSize);
  row.Irai = Stored(row.Irai, kIraiSize);
  row.Jyouken = Stored(row.Jyouken, kJyoukenSize);
  return row;
}

// The table Quest made from samples/quest.fields ("Name:Type[:Size]" lines) in `directory`.
void CreateQuestTable(const std::string& directory) {
  kura::TKuraTable quest;
  quest.SetDatabaseName(directory);
  quest.SetTableName("Quest");
  std::ifstream definition(KURA_SOURCE_DIR "/samples/quest.fields");
  for (std::string line; std::getline(definition, line);) {
    std::istringstream parts(line);
    std::string name, type, size;
    std::getline(parts, name, ':');
    std::getline(parts, type, ':');
    std::getline(parts, size);
    if (type == "String") {
      quest.KuraFieldDefs().Add(name, kura::platform::TFieldType::ftString, std::stoi(size));
    } else {
      quest.KuraFieldDefs().Add(name, kura::platform::TFieldType::ftInteger);
    }
  }
  quest.CreateTable();
}

// Runs in the temporary directory as the window runs in its working directory.
class QuestStoreTest : public ::testing::Test {
 protected:
  QuestStoreTest() {
    CreateQuestTable(directory_.Path());
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousDirectory_ = cwd;
    EXPECT_EQ(chdir(directory_.Path().c_str()), 0);
  }
  ~QuestStoreTest() override {
    quest_.Close();
    EXPECT_EQ(chdir(previousDirectory_.c_str()), 0);
  }

  kura::TKuraEngineRef engine_;
  TTempDirectory directory_;
  std::string previousDirectory_;
  kura::TKuraTable quest_;
};

TEST_F(QuestStoreTest, TheRunStoresExactlyTheStoredRowsForAnotherProcessToSee) {
  ConfigureQuestTable(quest_);
  quest_.Open();  // a previous run's record, which the run removes
  QuestRow stale;
  stale.QName = "stale";
  StoreQuestRows(quest_, std::span(&stale, 1));

  RestartQuestTable(quest_);
  EXPECT_EQ(quest_.RecordCount(), 0);
  std::vector<std::string> expected;
  std::size_t dropped = 0;
  for (const char* page : kPages) {
    const std::vector<QuestRow> rows = SamplePageRows(page);
    StoreQuestRows(quest_, rows);
    for (const QuestRow& row : rows) {
      if (row.Dropped) {
        ++dropped;
      } else {
        std::string line = QuestRowLine(AsStored(row), std::nullopt);
        line.pop_back();
        expected.push_back(line);
      }
    }
  }
  EXPECT_EQ(expected.size(), 363u);  // the sample site's documented counts
  EXPECT_EQ(dropped, 29u);
  EXPECT_EQ(quest_.RecordCount(), 363);
  EXPECT_EQ(quest_.State(), kura::platform::TDataSetState::dsBrowse);

  THelperProcess reader(KURA_TEST_HELPER);
  EXPECT_EQ(reader.Ask("open " + directory_.Path()), "ok 363");
  for (std::size_t i = 0; i < expected.size(); ++i) {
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
    EXPECT_EQ(error.EngineCode(), 11013);
  }
  EXPECT_FALSE(quest_.Active());
}

// The grid's text of a stored row: its nine columns joined with "|".
std::string GridLine(const QuestRow& row) {
  return row.Level + "|" + row.Jyouken + "|" + row.QName + "|" + row.Basyo + "|" + std::to_string(row.HKin) + "|" +
         row.HKinS + "|" + std::to_string(row.HRP) + "|" + row.HRPS + "|" + row.Irai;
}

// The stored rows in the order a sort statement gives them: by its keys, ties in the
// order the rows were stored.
std::vector<std::string> SortedLines(std::vector<QuestRow> rows, std::string_view field, bool descending) {
  const auto compare = [&](const QuestRow& a, const QuestRow& b) -> int {
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const auto direction = [&](int c) { return descending ? -c : c; };
    if (field == "HRP") return direction(order(a.HRP, b.HRP)) != 0 ? direction(order(a.HRP, b.HRP)) : order(a.Level, b.Level);
    if (field == "Level") return direction(order(a.Level, b.Level)) != 0 ? direction(order(a.Level, b.Level)) : -order(a.HRP, b.HRP);
    if (field == "QName") return direction(order(a.QName, b.QName));
    if (field == "HKin") return direction(order(a.HKin, b.HKin));
    return 0;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const QuestRow& a, const QuestRow& b) { return compare(a, b) < 0; });
  std::vector<std::string> lines;
  for (const QuestRow& row : rows) lines.push_back(GridLine(row));
  return lines;
}

TEST_F(QuestStoreTest, TheGridsQueryShowsTheStoredRowsInEverySortOrder) {
  ConfigureQuestTable(quest_);
  RestartQuestTable(quest_);
  std::vector<QuestRow> stored;
  for (const char* page : kPages) {
    const std::vector<QuestRow> rows = SamplePageRows(page);
    StoreQuestRows(quest_, rows);
    for (const QuestRow& row : rows) {
      if (!row.Dropped) stored.push_back(AsStored(row));
    }
  }

  kura::TKuraQuery data;
  ConfigureQuestQuery(data);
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
  EXPECT_EQ(data.FieldByName("HKin").FieldName(), "Hkin");  // the persistent field, bound to HKin
  EXPECT_EQ(shown(), SortedLines(stored, "", false));
  for (const char* field : {"HRP", "Level", "QName", "HKin"}) {
    for (const bool descending : {true, false}) {
      OpenSorted(data, field, descending);
      EXPECT_EQ(data.SQL(), std::vector<std::string>{SortStatement(field, descending)});
      EXPECT_EQ(shown(), SortedLines(stored, field, descending)) << SortStatement(field, descending);
    }
  }
  EXPECT_EQ(SortStatement("HRP", true), "SELECT * FROM Quest Order by HRP DESC, Level");
  EXPECT_EQ(SortStatement("Level", false), "SELECT * FROM Quest Order by Level, HRP DESC");
  EXPECT_EQ(SortStatement("QName", true), "SELECT * FROM Quest Order by QName DESC");
  EXPECT_EQ(SortStatement("hrp", false), "SELECT * FROM Quest Order by hrp");
  EXPECT_EQ(data.RowsAffected(), 363);
}

}  // namespace
}  // namespace questlist
