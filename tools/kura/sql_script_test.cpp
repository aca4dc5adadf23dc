// How scripts are cut into statements: where ";" ends one, and the positions the engine
// gets for its messages.
#include "tools/kura/sql_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kura::tool {
namespace {

// A statement as "LINE:COLUMN text".
std::string Positioned(const TScriptStatement& statement) {
  return std::to_string(statement.line) + ":" + std::to_string(statement.column) + " " + statement.text;
}

TEST(SqlScriptTest, SemicolonsEndStatementsOnlyOutsideTextsNamesAndComments) {
  struct TCase {
    std::string script;
    std::vector<std::string> statements;
    std::optional<std::string> rest;
  };
  const std::vector<TCase> cases = {
      {"SELECT 1; SELECT 2;", {"1:1 SELECT 1", "1:11 SELECT 2"}, std::nullopt},
      {"SELECT 1;\n\n  SELECT 2", {"1:1 SELECT 1"}, "3:3 SELECT 2"},
      // Lines end at LF, CR LF and CR alike.
      {"a;\r\nb;\rc;\n d", {"1:1 a", "2:1 b", "3:1 c"}, "4:2 d"},
      {"SELECT ';' FROM t WHERE x = 'it''s;'; b", {"1:1 SELECT ';' FROM t WHERE x = 'it''s;'"}, "1:39 b"},
      {"SELECT \"a;b\", [c;d] FROM t;", {"1:1 SELECT \"a;b\", [c;d] FROM t"}, std::nullopt},
      {"SELECT a -- not; here\nFROM t; /* nor; */ b", {"1:1 SELECT a -- not; here\nFROM t"}, "2:20 b"},
      // Leading comments and empty statements are no statements.
      {"-- x;\n/* y; */ ;; SELECT 1;\n-- done", {"2:13 SELECT 1"}, std::nullopt},
      {"/*/ SELECT 1; */ a", {}, "1:18 a"},
      // Open strings, names and comments hold the rest of the script.
      {"a; 'b;\nc", {"1:1 a"}, "1:4 'b;\nc"},
      {"a; [b;", {"1:1 a"}, "1:4 [b;"},
      {"a; /* b;", {"1:1 a"}, "1:4 /* b;"},
      // The second byte of a cp932 double-byte character (0x5D in ゾ) closes no bracket.
      {"SELECT [\x83\x5D;x] FROM t; b", {"1:1 SELECT [\x83\x5D;x] FROM t"}, "1:23 b"},
      {"", {}, std::nullopt},
  };
  for (const TCase& script : cases) {
    SCOPED_TRACE(script.script);
    const TSplitScript split = SplitScript(script.script);
    std::vector<std::string> statements;
    for (const TScriptStatement& statement : split.statements) statements.push_back(Positioned(statement));
    EXPECT_EQ(statements, script.statements);
    EXPECT_EQ(split.rest ? std::optional(Positioned(*split.rest)) : std::nullopt, script.rest);
  }
}

}  // namespace
}  // namespace kura::tool
