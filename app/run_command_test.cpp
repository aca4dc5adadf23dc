/*
 * Drives RunRunCommand as the command line would, inside a QCoreApplication. Each test gets a
 * fresh working directory with an empty Quest table and the sample site served on loopback. The
 * tests check the exit status, the output and error texts, the sort clicks, the HR defaulting, and
 * that the table is empty again after both successful and failed runs.
 */
#include "app/run_command.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "app/hr_file.h"
#include "app/quest_list.h"
#include "app/quest_test_support.h"
#include "app/sample_site_server.h"
#include "platform/browser/qt_test_application.h"
#include "platform/text/charset.h"

namespace questlist {
namespace {

struct TCommandResult {
  int status;
  std::string out;
  std::string err;
};

// `terminal` is false so the listing carries no terminal colours, unless a test passes --tsv.
TCommandResult RunCommand(const std::vector<std::string_view>& arguments) {
  std::ostringstream out, err;
  const int status = RunRunCommand(arguments, out, err, false);
  return {status, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The tab-separated column `column` of a listing's row lines (titles and count left out).
std::vector<std::string> Column(const std::vector<std::string>& lines, std::size_t column) {
  std::vector<std::string> values;
  // Starting at 1 and stopping before the last line skips the title line and the count line.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string value;
    // Reads fields 0 through `column` and keeps the last one; a short line leaves the last field
    // it read.
    for (std::size_t j = 0; j <= column; ++j) std::getline(fields, value, '\t');
    values.push_back(value);
  }
  return values;
}

// Registering the environment at static initialisation creates the QCoreApplication that
// RunRunCommand and TSampleSiteServer need before any test runs.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new kura::browser_test::TApplicationEnvironment<QCoreApplication>);

class RunCommandTest : public ::testing::Test {
 protected:
  // Declared first so the working directory and its empty Quest exist before the server starts,
  // and outlast it.
  testing::TQuestWorkingDirectory directory_;
  TSampleSiteServer site_{testing::SampleSiteRoot()};
};

TEST_F(RunCommandTest, WrongArgumentsAreRefusedBeforeAnythingRuns) {
  for (const std::vector<std::string_view>& arguments : std::vector<std::vector<std::string_view>>{
           {"--bogus"}, {"--hr"}, {"--hr", "x"}, {"--today", "2026-13-01"}, {"--sort", "Jikan"},
           {"--sort", "Nothing"}, {"--site", "https://example.com"}, {"--site", "http://"}}) {
    const TCommandResult result = RunCommand(arguments);
    EXPECT_EQ(result.status, 2) << arguments.front();
    // An empty `out` shows nothing was listed, so the run never started.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("questlist run: "), std::string::npos) << result.err;
  }
}

TEST_F(RunCommandTest, ListsTheRunSortedByTitleClicksAndEmptiesTheTableAfterwards) {
  const TCommandResult result = RunCommand({"--site", site_.Address(), "--tsv", "--hr", "40", "--today", "2026-12-10",
                                     "--sort", "qname", "--sort", "Jyouken", "--sort", "QName"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The second click cannot sort but flips the direction, so the third sorts ascending.
  EXPECT_EQ(result.err, "questlist run: --sort Jyouken: 未対応\n");
  const std::vector<std::string> lines = Lines(result.out);
  // 365 lines: one title line, 363 rows and the count line "363件".
  ASSERT_EQ(lines.size(), 365u);
  EXPECT_EQ(lines.front(), "LV\t条件\tクエスト名\t場所\t報酬金\t報酬金ALL\tHRP\tHRP ALL\t依頼内容");
  EXPECT_EQ(lines.back(), "363件");
  std::vector<std::string> names;  // in the table's order: cp932
  // Names are compared as cp932 bytes; is_sorted on UTF-8 could order the same rows differently.
  for (const std::string& name : Column(lines, 2)) names.push_back(kura::platform::Utf8ToCp932(name));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Not being sorted in reverse as well rules out a column whose values are all equal, which would
  // pass both checks.
  EXPECT_FALSE(std::is_sorted(names.rbegin(), names.rend()));
  // Zero records shows the table was emptied after listing.
  EXPECT_EQ(testing::StoredQuestRecords(), 0);
}

TEST_F(RunCommandTest, TheColoursCompareWithTheHRFileUnlessAnHRIsGiven) {
  // The HR file is written into the test's working directory, where the command looks for it by
  // its plain name.
  WriteHRFile(std::string(kHRFileName), "99");
  const TCommandResult fromFile = RunCommand({"--site", site_.Address(), "--tsv", "--today", "2026-12-10"});
  const TCommandResult given = RunCommand({"--site", site_.Address(), "--tsv", "--today", "2026-12-10", "--hr", "99"});
  const TCommandResult other = RunCommand({"--site", site_.Address(), "--tsv", "--today", "2026-12-10", "--hr", "1"});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, given.out);
  // The output has to differ for HR 1, or matching the file's value would prove nothing.
  EXPECT_NE(fromFile.out, other.out);
}

TEST_F(RunCommandTest, AMissingPageEndsTheRunAndLeavesNoRowsBehind) {
  // Only the first of the quest pages is copied, so the second fetch gets a 404 from the partial
  // server.
  kura::storage_test::TTempDirectory root;  // a site with only the first page
  const std::string first(kQuestPagePaths[0]);
  std::filesystem::create_directories(root.Path() + first.substr(0, first.rfind('/')));
  std::filesystem::copy_file(testing::SampleSiteRoot() + first, root.Path() + first);
  const TSampleSiteServer partial(root.Path());
  const TCommandResult result = RunCommand({"--site", partial.Address()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The error names the failing page's full address and the HTTP status, which shows the first
  // page was fetched before the failure.
  EXPECT_EQ(result.err, "questlist run: " + partial.Address() + std::string(kQuestPagePaths[1]) + ": HTTP 404 Not Found\n");
  // The first page's rows were stored before the failure, and Finish emptied them on the error
  // path.
  EXPECT_EQ(testing::StoredQuestRecords(), 0);
}

TEST_F(RunCommandTest, ASiteThatCannotBeReachedEndsTheRunWithThePageAndTheReason) {
  std::string address;
  {
    const TSampleSiteServer closed(testing::SampleSiteRoot());
    address = closed.Address();
  }
  const TCommandResult result = RunCommand({"--site", address});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The message names the first page, so nothing was fetched before the failure.
  EXPECT_EQ(result.err, "questlist run: " + address + "/lanthor/quest/questkaisn_l.htm: Connection refused\n");
}

}  // namespace
}  // namespace questlist
