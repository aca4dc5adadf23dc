#include "components/query_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kura {
namespace {

using ::testing::ElementsAre;

// Every statement of a script as "<line>:<column> <text> {names}".
std::vector<std::string> Cuts(const std::string& script) {
  std::vector<std::string> cuts;
  TScriptPosition at;
  while (at.offset < script.size()) {
    const TCutStatement cut = CutStatement(script, at);
    std::string shown = std::to_string(at.line) + ":" + std::to_string(at.column) + " " + cut.text + " {";
    for (const std::string& name : cut.placeholderNames) shown += name + ";";
    cuts.push_back(shown + "}" + (cut.empty ? " empty" : ""));
    at = cut.next;
  }
  return cuts;
}

TEST(QueryScript, StatementsEndAtSemicolonsOutsideStringsNamesAndComments) {
  EXPECT_THAT(Cuts("SELECT * FROM Quest"), ElementsAre("1:1 SELECT * FROM Quest {}"));
  EXPECT_THAT(Cuts("DELETE FROM Quest WHERE Level = :lv; SELECT * FROM Quest"),
              ElementsAre("1:1 DELETE FROM Quest WHERE Level = ? {lv;}", "1:38 SELECT * FROM Quest {}"));
  // Blanks and comments before a statement belong to it; those after its ";" are passed.
  EXPECT_THAT(Cuts("  -- a; :b\n  SELECT 1 ;  /* c; */ \r\n\tSELECT 2;"),
              ElementsAre("1:1   -- a; :b\n  SELECT 1  {}", "3:2 SELECT 2 {}"));
  EXPECT_THAT(Cuts("SELECT 'it''s; :x', \"a;b\", [c:d] /* e; :f */ -- g;\nFROM T; "),
              ElementsAre("1:1 SELECT 'it''s; :x', \"a;b\", [c:d] /* e; :f */ -- g;\nFROM T {}"));
  EXPECT_THAT(Cuts("  /* only a comment */ "), ElementsAre("1:1   /* only a comment */  {} empty"));
}

TEST(QueryScript, ParametersBecomePlaceholders) {
  EXPECT_THAT(Cuts("SELECT * FROM T WHERE a = :First_1 AND b=:\"odd \"\"one\" AND c = :[br ack] AND t = '12:30'"),
              ElementsAre("1:1 SELECT * FROM T WHERE a = ? AND b=? AND c = ? AND t = '12:30' {First_1;odd \"one;br ack;}"));
  // A ":" followed by nothing usable is still a placeholder, without a name.
  EXPECT_THAT(Cuts("SELECT :, :;"), ElementsAre("1:1 SELECT ?, ? {;;}"));
}

}  // namespace
}  // namespace kura
