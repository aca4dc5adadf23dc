// Runs the built kura program: "kura dump" limited by key ranges and filters, counting and
// explaining how the engine answers the filters.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/files/storage_test_support.h"
#include "tools/kura/kura_run_test_support.h"

namespace kura {
namespace {

using tool_test::TKuraRun;

const std::string kHeader = "Id\tCity\tYr\tQty\tNote";

// The records by Id. ByCityYr sorts them 3 7 1 5 4 2 6 8 (cp932 bytes: Japanese last; a
// NULL year first among its city's).
const std::map<int, std::string> kRows = {
    {1, "1\tOsaka\t2020\t5\tred"},   {2, "2\tTokyo\t2021\t3\tblue"}, {3, "3\tKyoto\t2020\t7\tred"},
    {4, "4\tTokyo\t2019\t1\tgreen"}, {5, "5\tOsaka\t2022\t9\tblue"}, {6, "6\tTokyo\t2023\t4\tred"},
    {7, "7\tNara\t\\N\t2\t\\N"},     {8, "8\t東京\t2020\t6\t日本"},
};

// What "kura dump" writes for the records, in the order given.
std::string Dumped(const std::vector<int>& ids) {
  std::string text = kHeader + "\n";
  for (const int id : ids) text += kRows.at(id) + "\n";
  return text;
}

// A table of trips loaded with kRows: the primary index on Id, the compound index
// ByCityYr, and Note in no index.
class KuraDumpFilterTest : public ::testing::Test {
 protected:
  KuraDumpFilterTest() {
    const TKuraRun create = Kura({"create", Table(), "--field", "Id:Integer", "--field", "City:String:10", "--field",
                                  "Yr:SmallInt", "--field", "Qty:Integer", "--field", "Note:String:10", "--primary",
                                  "Id", "--index", "ByCityYr:City,Yr"});
    EXPECT_EQ(create.status, 0) << create.err;
    std::string text = kHeader + "\n";
    for (const auto& [id, row] : kRows) text += row + "\n";
    std::ofstream(directory_.File("trips.tsv"), std::ios::binary) << text;
    const TKuraRun load = Kura({"load", Table(), directory_.File("trips.tsv")});
    EXPECT_EQ(load.status, 0) << load.err;
  }

  std::string Table() const { return directory_.File("Trips"); }
  TKuraRun Kura(const std::vector<std::string>& arguments) const {
    return tool_test::RunKura(arguments, directory_.Path());
  }
  TKuraRun Dump(std::vector<std::string> options) const {
    options.insert(options.begin(), "dump");
    options.push_back(Table());
    return Kura(options);
  }

  storage_test::TTempDirectory directory_;
};

TEST_F(KuraDumpFilterTest, RangesAndFiltersLimitTheRecordsDumpedOrCounted) {
  struct TCase {
    std::vector<std::string> options;
    std::string out;
    // What --explain writes.
    std::string err;
  };
  const std::vector<TCase> cases = {
      // Partial keys: a whole city at the start, a city and year at the end, and the reverse.
      {{"--index", "ByCityYr", "--start", "Osaka", "--end", "Tokyo", "--end", "2021"}, Dumped({1, 5, 4, 2}), ""},
      {{"--index", "ByCityYr", "--start", "Osaka", "--start", "2021", "--end", "Tokyo"}, Dumped({5, 4, 2, 6}), ""},
      // Open at one side; values in the text form, Japanese included.
      {{"--index", "ByCityYr", "--start", "Tokyo"}, Dumped({4, 2, 6, 8}), ""},
      {{"--index", "ByCityYr", "--end", "Nara"}, Dumped({3, 7}), ""},
      {{"--index", "ByCityYr", "--start", "東京", "--start", "2020", "--end", "東京"}, Dumped({8}), ""},
      {{"--start", "6"}, Dumped({6, 7, 8}), ""},
      // Every filter must hold, also together with a range and in natural order.
      {{"--filter", "Qty > 3", "--filter", "Note = 'red'"}, Dumped({1, 3, 6}), ""},
      {{"--index", "ByCityYr", "--start", "Tokyo", "--filter", "Qty >= 3"}, Dumped({2, 6, 8}), ""},
      {{"--natural", "--filter", "Note = 'blue' OR City = '東京'"}, Dumped({2, 5, 8}), ""},
      {{"--filter", "City = 'To*'"}, Dumped({2, 4, 6}), ""},
      {{"--count"}, "8\n", ""},
      {{"--count", "--index", "ByCityYr", "--end", "Osaka", "--filter", "Yr = 2020"}, "2\n", ""},
      // Indexed equality, a NOT of it, a computed condition.
      {{"--explain", "--count", "--filter", "City = 'Kyoto'", "--filter", "NOT (Id = 1)", "--filter", "Qty * 2 > 6"},
       "1\n",
       "filter 1: OPTIMIZED\nfilter 2: PARTIALLY-OPTIMIZED\nfilter 3: UN-OPTIMIZED\nsorted key list: no\n"},
      {{"--explain", "--filter", "Id = 99"}, Dumped({}), "filter 1: OPTIMIZED\nsorted key list: yes\n"},
      {{"--explain", "--count"}, "8\n", "sorted key list: no\n"},
  };
  for (const TCase& dump : cases) {
    SCOPED_TRACE(testing::PrintToString(dump.options));
    const TKuraRun run = Dump(dump.options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, dump.out);
    EXPECT_EQ(run.err, dump.err);
  }
}

TEST_F(KuraDumpFilterTest, RefusedRangesAndFiltersNameWhatWasWrong) {
  struct TCase {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const std::vector<TCase> cases = {
      {{"--filter", "Qty > 3 AND\n  Note = "},
       1,
       "Kura Engine Error # 10051 Filter error for the table 'Trips' - Missing expression in filter expression at "
       "line 2, column 10\n"},
      {{"--filter", "Note = '😀'"}, 1, "kura: --filter 1: the character \"😀\" (U+1F600) has no cp932 form\n"},
      {{"--filter", "Qty > 1", "--filter", "Note = '\xff'"}, 1, "kura: --filter 2: the text is not valid UTF-8\n"},
      {{"--index", "ByCityYr", "--start", "Osaka", "--start", "20x0"},
       1,
       "kura: --start: field \"Yr\": \"20x0\" is not an integer"},
      {{"--start", "1", "--start", "2"}, 2, "kura: 2 --start values for an index of 1 key fields\n"},
      {{"--natural", "--end", "3"}, 2, "kura: --start and --end limit an index order, not --natural\n"},
  };
  for (const TCase& refused : cases) {
    SCOPED_TRACE(testing::PrintToString(refused.options));
    const TKuraRun run = Dump(refused.options);
    EXPECT_EQ(run.status, refused.status);
    EXPECT_TRUE(run.err.starts_with(refused.message)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace kura
