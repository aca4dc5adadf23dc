// Runs the built kura program: "kura sql" with statements on the command line and scripts
// on standard input, their results, plans and errors.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/files/storage_test_support.h"
#include "tools/kura/kura_run_test_support.h"

namespace kura {
namespace {

using tool_test::TKuraRun;

// Header line then one record per line, tab-separated, the format "kura load" reads; the last
// row's non-ASCII city carries UTF-8 from load to output, and the Qty values make each filter's
// rows known, e.g. Qty > 3 ordered by Qty gives 5, 7, 9.
constexpr std::string_view kTrips =
    "Id\tCity\tQty\n"
    "1\tOsaka\t5\n"
    "2\tTokyo\t3\n"
    "3\tKyoto\t7\n"
    "4\tTokyo\t1\n"
    "5\t東京\t9\n";

// A database directory with the table Trips (primary index on Id) loaded with kTrips.
class KuraSqlTest : public ::testing::Test {
 protected:
  // The failures here are reported but the tests still run, and they then fail on their own
  // outputs.
  KuraSqlTest() {
    const TKuraRun create = Kura({"create", directory_.File("Trips"), "--field", "Id:Integer", "--field",
                                  "City:String:10", "--field", "Qty:Integer", "--primary", "Id"});
    EXPECT_EQ(create.status, 0) << create.err;
    // Binary mode keeps the line feeds as "\n" on every platform, which is what the loader splits
    // on.
    std::ofstream(directory_.File("trips.tsv"), std::ios::binary) << kTrips;
    const TKuraRun load = Kura({"load", directory_.File("Trips"), directory_.File("trips.tsv")});
    EXPECT_EQ(load.status, 0) << load.err;
  }

  TKuraRun Kura(const std::vector<std::string>& arguments) const {
    // The database directory also serves as scratch, so the captured output files sit next to the
    // table files.
    return tool_test::RunKura(arguments, directory_.Path());
  }
  // "kura sql DIR" with `options` (the statement among them, if any) and `script` as input.
  TKuraRun Sql(const std::vector<std::string>& options, const std::string& script = {}) const {
    // The statement and options follow "sql DIR"; an empty script gives the program an empty
    // standard input.
    std::vector<std::string> arguments = {"sql", directory_.Path()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return tool_test::RunKuraWithInput(arguments, script, directory_.Path());
  }

  storage_test::TTempDirectory directory_;
};

// Each case covers one rule: a trailing ";" on the command line is accepted, no match still prints
// the header, --max-rows cuts the rows, GROUP BY rows come out ordered by City (Tokyo 2 rows, 3 +
// 1 = 4), and a script's results are separated by a blank line.
TEST_F(KuraSqlTest, ResultsAreAHeaderAndRowsInTheDumpFormat) {
  struct TCase {
    std::vector<std::string> options;
    std::string script;
    std::string out;
  };
  const std::vector<TCase> cases = {
      {{"SELECT City, Qty FROM Trips WHERE Qty > 3 ORDER BY Qty"}, "", "City\tQty\nOsaka\t5\nKyoto\t7\n東京\t9\n"},
      {{"SELECT * FROM Trips WHERE Id = 99;"}, "", "Id\tCity\tQty\n"},
      {{"--max-rows", "2", "SELECT Id FROM Trips"}, "", "Id\n1\n2\n"},
      {{"--live", "SELECT * FROM Trips WHERE Qty < 3"}, "", "Id\tCity\tQty\n4\tTokyo\t1\n"},
      {{"SELECT City, COUNT(*) AS Trips, SUM(Qty) AS Total FROM Trips GROUP BY City"},
       "",
       "City\tTrips\tTotal\nKyoto\t1\t7\nOsaka\t1\t5\nTokyo\t2\t4\n東京\t1\t9\n"},
      // A script: comments, a ";" in a text, the last statement without its ";".
      {{},
       "-- the first two\nSELECT Id FROM Trips WHERE Id < 3;\n\nSELECT City FROM Trips WHERE City = ';' OR Id = 5",
       "Id\n1\n2\n\nCity\n東京\n"},
  };
  for (const TCase& sql : cases) {
    // Labels each failure with the case's options and script.
    SCOPED_TRACE(testing::PrintToString(sql.options) + sql.script);
    const TKuraRun run = Sql(sql.options, sql.script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, sql.out);
    // A successful run writes nothing at all to standard error.
    EXPECT_EQ(run.err, "");
  }
}

// --plan writes one plan per statement to standard error; each statement's text appears on its own
// line without its ";", in script order, and standard output is the same as without --plan.
TEST_F(KuraSqlTest, PlansGoToStandardErrorWithLineFeeds) {
  const TKuraRun run = Sql({"--plan"}, "SELECT Id FROM Trips WHERE Id = 2;\nSELECT City FROM Trips WHERE Qty = 3;");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Id\n2\n\nCity\nTokyo\n");
  // Only line feeds may end the plan lines, never carriage returns.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  const std::size_t first = run.err.find("\nSELECT Id FROM Trips WHERE Id = 2\n");
  const std::size_t second = run.err.find("\nSELECT City FROM Trips WHERE Qty = 3\n");
  EXPECT_NE(first, std::string::npos) << run.err;
  EXPECT_NE(second, std::string::npos) << run.err;
  EXPECT_LT(first, second);
  EXPECT_NE(run.err.find("\nTables Involved\n"), std::string::npos) << run.err;
}

TEST_F(KuraSqlTest, TheFirstErrorEndsTheScriptWithItsScriptPosition) {
  const TKuraRun run = Sql({}, "SELECT Id FROM Trips WHERE Id = 1;\nSELECT Id\n  FROM Trips WHERE;\nSELECT Qty FROM Trips;");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Id\n1\n");
  EXPECT_TRUE(run.err.starts_with("Kura Engine Error # 11949 ")) << run.err;
  EXPECT_NE(run.err.find("line 3, column 19"), std::string::npos) << run.err;
}

// Engine refusals exit with 1, command-line mistakes with 2; in every case nothing goes to
// standard output.
TEST_F(KuraSqlTest, RefusedStatementsAndCommandLinesExitWithTheirStatus) {
  struct TCase {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const std::vector<TCase> cases = {
      {{"DELETE FROM Trips"}, 1, "Kura Engine Error # 11949 SQL parsing error - Statement not supported yet in DELETE SQL statement"},
      {{"SELECT * FROM Nowhere"}, 1, "Kura Engine Error # "},
      {{"SELECT 1", "SELECT 2"}, 2, "kura: sql takes a database directory and at most one statement\n"},
      {{"--max-rows", "many", "SELECT Id FROM Trips"}, 2, "kura: invalid row count: many\n"},
      {{"--max-rows", "-1", "SELECT Id FROM Trips"}, 2, "kura: invalid row count: -1\n"},
      {{"--fast", "SELECT Id FROM Trips"}, 2, "kura: unknown option --fast\n"},
  };
  for (const TCase& refused : cases) {
    SCOPED_TRACE(testing::PrintToString(refused.options));
    const TKuraRun run = Sql(refused.options);
    EXPECT_EQ(run.status, refused.status);
    // Only the start is compared, because a usage error is followed by the command's usage line.
    EXPECT_TRUE(run.err.starts_with(refused.message)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // "sql" without its database directory is a usage error too.
  EXPECT_EQ(Kura({"sql"}).status, 2);
}

}  // namespace
}  // namespace kura
