/*
 * Runs the extract command on string streams and checks the exit status, the messages and the
 * output. The cases are bad arguments, unreadable files, and the test page read once and twice.
 */
#include "app/extract_command.h"

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace questlist {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// KURA_SOURCE_DIR must be a string literal from the build, because it is joined to the path by
// literal concatenation.
const std::string kPage = KURA_SOURCE_DIR "/app/testdata/quest_page.htm";

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunExtract(const std::vector<std::string_view>& arguments) {
  std::ostringstream out, err;
  const int status = RunExtractCommand(arguments, out, err);
  return {status, out.str(), err.str()};
}

TEST(ExtractCommand, RefusesWrongArguments) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* message;
  } const cases[] = {
      {{}, "no page file given"},
      {{"--hr"}, "--hr needs a value"},
      {{"--hr", "x", "--today", "2010-04-10", "f"}, "--hr needs a whole number, not x"},
      {{"--hr", "-1", "--today", "2010-04-10", "f"}, "--hr needs a whole number"},
      {{"--hr", "40", "--today", "2010-02-30", "f"}, "--today needs a date YYYY-MM-DD"},
      {{"--hr", "40", "--today", "2010/04/10", "f"}, "--today needs a date YYYY-MM-DD"},
      {{"--hr", "40", "f"}, "--hr and --today go together"},
      {{"--today", "2010-04-10", "f"}, "--hr and --today go together"},
      {{"--colour", "f"}, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunExtract(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_THAT(outcome.err, HasSubstr(c.message));
    // Usage errors stop the command before any reading, so nothing is written.
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ExtractCommand, WritesNothingWhenAFileCannotBeRead) {
  // A missing file and a directory must each fail to read.
  for (const std::string_view bad : {"/nonexistent/page.htm", KURA_SOURCE_DIR "/app/testdata"}) {
    // The good page comes first, so its rows must also be withheld when a later file fails.
    const Outcome outcome = RunExtract({kPage, bad});
    EXPECT_EQ(outcome.status, 1) << bad;
    EXPECT_THAT(outcome.err, StartsWith("questlist extract: " + std::string(bad) + ": "));
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ExtractCommand, ListsTheRowsOfEveryFileInOrder) {
  const Outcome once = RunExtract({kPage});
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_NE(once.out, "");
  // The leading "--" ends the options. The same page given twice must give the one-page output
  // twice, in order.
  const Outcome twice = RunExtract({"--", kPage, kPage});
  ASSERT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.out, once.out + once.out);
}

}  // namespace
}  // namespace questlist
