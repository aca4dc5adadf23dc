/*
 * Tests of ParseStatement that load a statement into one shared TExpressionParser and check either
 * the query tree it builds or the error it raises. Describe writes a TDataQuery and its
 * sub-queries and set members as one line, so each structure case is one string compare. Parse
 * records a parse error as a test failure and still returns the tree. ErrorOf turns the raised
 * error into code, message and position, and reports the statement kind that was reached. The
 * cases cover clauses, joins, tail options, set-operation chains, IN sub-queries, source
 * positions, hooks, the refused statement kinds and error texts.
 */
#include "engine/sql/statement_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// A query written out: its clauses in statement order, select items as text with their
// alias and classification (s star, c computed, a contains an aggregate, =n aggregate kind),
// source tables as name/correlation (! exclusive), joins as kind>correlation, sub-queries
// and set members in brackets.
std::string Describe(const TDataQuery& query) {
  // Indexed by the numeric value of setOperation, so its order must follow the enumeration's.
  // Entry 0 is the empty word.
  static const char* const kSetWords[] = {"", "UNION", "UNION ALL", "INTERSECT", "INTERSECT ALL", "EXCEPT",
                                          "EXCEPT ALL"};
  // Indexed by the numeric value of the join kind. Entry 0 is empty.
  static const char* const kJoinWords[] = {"", "INNER", "LEFT", "RIGHT"};
  std::string out;
  // Parts are separated by a single space, with none before the first.
  const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  // Items are joined with ", " inside brackets: two items give "[a, b]".
  const auto list = [](const auto& items, const auto& describe) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + describe(item);
    return "[" + text + "]";
  };
  if (query.parenthesised) add("()");
  if (query.identityQuery) add("@@IDENTITY");
  if (query.distinct) add("DISTINCT");
  if (!query.resultFields.empty()) {
    add(list(query.resultFields, [](const TResultField& field) {
      std::string text = field.text;
      if (field.alias) text += " AS " + field.alias->columnName;
      // Flags follow the item's text after a colon. "SUM(a) AS s:ca=1" is computed, contains an
      // aggregate and has aggregate kind 1.
      std::string flags = std::string(field.star ? "s" : "") + (field.computed ? "c" : "") +
                          (field.containsAggregate ? "a" : "");
      if (field.aggregate != TAggregateKind::akNone) flags += "=" + std::to_string(static_cast<int>(field.aggregate));
      return flags.empty() ? text : text + ":" + flags;
    }));
  }
  if (query.starQuery) add("STAR");
  if (!query.intoTable.empty()) add("INTO " + query.intoTable);
  if (!query.sourceTables.empty()) {
    add("FROM" + list(query.sourceTables, [](const TSourceTable& table) {
          return table.tableName + "/" + table.correlationName + (table.exclusive ? "!" : "");
        }));
  }
  for (const TJoinExpression& join : query.joins) {
    // join.table is a zero-based index into sourceTables, and the joined table shows by its
    // correlation name.
    add(std::string(kJoinWords[static_cast<int>(join.kind)]) + ">" + query.sourceTables[join.table].correlationName);
  }
  if (query.joined) add("joined");
  if (query.where) add("WHERE{" + query.whereText + "}");
  // Sub-queries are written recursively, in the order they were read.
  for (const auto& subQuery : query.subQueries) add("sub(" + Describe(*subQuery) + ")");
  if (!query.groupBy.empty()) add("GROUP" + list(query.groupBy, [](const TOrderItem& item) { return item.text; }));
  if (query.having) add("HAVING{" + query.havingText + "}");
  if (!query.orderBy.empty()) {
    add("ORDER" + list(query.orderBy, [](const TOrderItem& item) {
          return item.text + (item.descending ? " DESC" : "");
        }));
  }
  if (query.orderByNoCase) add("NOCASE");
  for (const auto& member : query.setMembers) {
    // Each member is written recursively after its set word, so a chain reads left to right.
    add(std::string(kSetWords[static_cast<int>(member->setOperation)]) + "(" + Describe(*member) + ")");
  }
  // Only a negative top is left out; "TOP 0" is written.
  if (query.top >= 0) add("TOP " + std::to_string(query.top));
  if (query.locale) add("LOCALE " + std::to_string(*query.locale));
  // An empty password writes nothing, as the "ENCRYPTED WITH ''" case expects.
  if (!query.password.empty()) add(std::string(query.encrypted ? "ENCRYPTED " : "PLAIN ") + query.password);
  if (query.noJoinOptimize) add("NOJOINOPTIMIZE");
  if (query.joinOptimizeCosts) add("JOINOPTIMIZECOSTS");
  return out;
}

class StatementParserTest : public ::testing::Test {
 protected:
  // The statement's tree; a parse error fails the test.
  std::unique_ptr<TDataQuery> Parse(const std::string& text) {
    // The root has no parent and the statement context, as ParseStatement requires.
    auto root = std::make_unique<TDataQuery>(nullptr, TQueryContext::qcStatement);
    try {
      parser_.Load(text);
      parser_.NextToken();
      ParseStatement(parser_, *root);
    } catch (const EKuraEngineError& error) {
      // The tree is still returned after an error, so the case's tree comparison fails as well and
      // names the text.
      ADD_FAILURE() << text << ": " << error.ContextMessage();
    }
    return root;
  }

  // The error that parsing `text` raises: code, message, "@line:column"; the statement
  // kind that was recognised is left in `kind`.
  std::string ErrorOf(const std::string& text, std::int32_t startLine = 1, std::int32_t startColumn = 1,
                      TStatementKind* kind = nullptr) {
    TDataQuery root(nullptr, TQueryContext::qcStatement);
    try {
      parser_.Load(text, startLine, startColumn);
      parser_.NextToken();
      ParseStatement(parser_, root);
      // A statement that parses returns "no error" rather than an empty string, so it never
      // matches an expected message.
      return "no error";
    } catch (const EKuraEngineError& error) {
      // The kind is copied after the throw. An error raised after the opening words were read
      // leaves their kind here, while an earlier error leaves skNone.
      if (kind != nullptr) *kind = root.kind;
      return std::to_string(error.EngineCode()) + " " + error.ContextMessage() + " @" +
             std::to_string(error.ContextLine()) + ":" + std::to_string(error.ContextColumn());
    }
  }

  // Declared before parser_ so it is constructed before parser_'s initialiser receives it.
  TEngineErrors errors_;
  // Errors raised through this parser carry code 11949 in every expected text, and the statement
  // name starts as "SQL statement".
  TExpressionParser parser_{errors_, kErrSqlParse, "SQL statement"};
};

struct TStructureCase {
  const char* text;
  const char* tree;
};

TEST_F(StatementParserTest, SelectClausesBuildTheTree) {
  const TStructureCase cases[] = {
      {"SELECT * FROM Quest", "[*:s] STAR FROM[Quest/Quest]"},
      {"select * from Quest order by HRP desc, Level", "[*:s] STAR FROM[Quest/Quest] ORDER[HRP DESC, Level]"},
      {"SELECT ALL DISTINCT Q.*, Name FROM Quest Q", "DISTINCT [Q.*:s, Name] FROM[Quest/Q]"},
      {"SELECT Name AS N, Level Lv, Q.HRP [Rank], x \"Y\" FROM Quest AS Q",
       "[Name AS N, Level AS Lv, Q.HRP AS Rank, x AS Y] FROM[Quest/Q]"},
      {"SELECT COUNT(*), SUM(a) s, RUNSUM(a), MIN(a), MAX(a), AVG(a), STDDEV(a) FROM t",
       "[COUNT(*):ca=8, SUM(a) AS s:ca=1, RUNSUM(a):ca=2, MIN(a):ca=3, MAX(a):ca=4, AVG(a):ca=5, STDDEV(a):ca=6] "
       "FROM[t/t]"},
      {"SELECT SUM(a) + 1, a * 2, UPPER(b), 'x' FROM t",
       "[SUM(a) + 1:ca, a * 2:c, UPPER(b):c, 'x':c] FROM[t/t]"},
      {"SELECT a\r\n + b, c FROM t", "[a + b:c, c] FROM[t/t]"},
      {"SELECT a FROM [My Data/Quest.dat], \"db\"\\Other EXCLUSIVE, Third T EXCLUSIVE",
       "[a] FROM[My Data/Quest.dat/Quest, db\\Other/Other!, Third/T!] joined"},
      {"SELECT a INTO Result FROM t", "[a] INTO Result FROM[t/t]"},
      {"SELECT a FROM t WHERE a = 1 AND\n b LIKE 'x%'", "[a] FROM[t/t] WHERE{a = 1 AND\n b LIKE 'x%'}"},
      {"SELECT a, COUNT(*) FROM t GROUP BY a, 2 HAVING COUNT(a) > 1 ORDER BY 2 DESCENDING, a ASC NOCASE",
       "[a, COUNT(*):ca=8] FROM[t/t] GROUP[a, 2] HAVING{COUNT(a) > 1} ORDER[2 DESC, a] NOCASE"},
      {"SELECT a FROM t ORDER BY t.a ASCENDING, b DESC", "[a] FROM[t/t] ORDER[t.a, b DESC]"},
      {"SELECT @@IDENTITY", "@@IDENTITY"},
      {"(SELECT * FROM Quest)", "() [*:s] STAR FROM[Quest/Quest]"},
      {"(SELECT a FROM t ORDER BY a TOP 2)", "() [a] FROM[t/t] ORDER[a] TOP 2"},
      // Keywords are words only where the grammar asks for them.
      {"SELECT [from], \"where\" FROM [select] [order]", "[[from], \"where\"] FROM[select/order]"},
  };
  // Streaming c.text names the failing case among the many in one test.
  for (const TStructureCase& c : cases) EXPECT_EQ(Describe(*Parse(c.text)), c.tree) << c.text;
}

TEST_F(StatementParserTest, JoinsAndBracketedTableReferences) {
  const TStructureCase cases[] = {
      {"SELECT * FROM a JOIN b ON a.x = b.x", "[*:s] STAR FROM[a/a, b/b] INNER>b joined"},
      {"SELECT * FROM a INNER JOIN b B1 ON a.x = B1.x LEFT JOIN c ON 1 = 1 LEFT OUTER JOIN d AS D EXCLUSIVE ON 1 = 1 "
       "RIGHT JOIN e ON 1 = 1 RIGHT OUTER JOIN f ON 1 = 1",
       "[*:s] STAR FROM[a/a, b/B1, c/c, d/D!, e/e, f/f] INNER>B1 LEFT>c LEFT>D RIGHT>e RIGHT>f joined"},
      {"SELECT * FROM ((a JOIN b ON a.x = b.x) JOIN c ON b.y = c.y), (d) WHERE a.z = ?",
       "[*:s] STAR FROM[a/a, b/b, c/c, d/d] INNER>b INNER>c joined WHERE{a.z = ?}"},
      // After a joined table only EXCLUSIVE and ON are words.
      {"SELECT * FROM a JOIN b WHERE ON 1 = 1", "[*:s] STAR FROM[a/a, b/WHERE] INNER>WHERE joined"},
  };
  // Bracketed and quoted names keep their brackets or quotes in item text, but not in table and
  // correlation names.
  for (const TStructureCase& c : cases) EXPECT_EQ(Describe(*Parse(c.text)), c.tree) << c.text;

  const auto root = Parse("SELECT *\nFROM a,\n  b ON_X JOIN c ON c.k = ?");
  ASSERT_EQ(root->sourceTables.size(), 3u);
  EXPECT_EQ(root->sourceTables[2].number, 3);
  EXPECT_EQ(root->sourceTables[1].line, 3);
  EXPECT_EQ(root->sourceTables[1].column, 3);
  ASSERT_EQ(root->joins.size(), 1u);
  EXPECT_EQ(root->joins[0].table, 2u);
  ASSERT_TRUE(root->joins[0].condition);
  EXPECT_EQ(root->joins[0].condition->right->text, "?");
}

TEST_F(StatementParserTest, TailClausesInTheirFixedOrder) {
  // The tail options follow a fixed order: TOP, LOCALE, ENCRYPTED, NOJOINOPTIMIZE,
  // JOINOPTIMIZECOSTS.
  const TStructureCase cases[] = {
      {"SELECT a FROM t TOP 5", "[a] FROM[t/t] TOP 5"},
      {"SELECT a FROM t ORDER BY a TOP 0 LOCALE CODE 1031 ENCRYPTED WITH 'secret' NOJOINOPTIMIZE JOINOPTIMIZECOSTS",
       "[a] FROM[t/t] ORDER[a] TOP 0 LOCALE 1031 ENCRYPTED secret NOJOINOPTIMIZE JOINOPTIMIZECOSTS"},
      {"SELECT a FROM t LOCALE 'ANSI Standard'", "[a] FROM[t/t] LOCALE 0"},
      {"SELECT a FROM t locale 'german (germany)'", "[a] FROM[t/t] LOCALE 1031"},
      {"SELECT a FROM t ENCRYPTED WITH ''", "[a] FROM[t/t]"},
  };
  for (const TStructureCase& c : cases) EXPECT_EQ(Describe(*Parse(c.text)), c.tree) << c.text;
}

TEST_F(StatementParserTest, SetOperationChains) {
  const TStructureCase cases[] = {
      {"SELECT a FROM t1 UNION SELECT a FROM t2 ORDER BY 1",
       "[a] FROM[t1/t1] ORDER[1] UNION([a] FROM[t2/t2])"},
      {"SELECT a FROM t1 UNION ALL SELECT b FROM t2 INTERSECT SELECT c FROM t3 INTERSECT ALL SELECT d FROM t4 "
       "EXCEPT DISTINCT SELECT e FROM t5 EXCEPT ALL SELECT f FROM t6 UNION DISTINCT SELECT g FROM t7",
       "[a] FROM[t1/t1] UNION ALL([b] FROM[t2/t2]) INTERSECT([c] FROM[t3/t3]) INTERSECT ALL([d] FROM[t4/t4]) "
       "EXCEPT([e] FROM[t5/t5]) EXCEPT ALL([f] FROM[t6/t6]) UNION([g] FROM[t7/t7])"},
      // A member reads its own WHERE, grouping and tail; the ORDER BY and the tail after it
      // are the first query's.
      {"(SELECT a FROM t1) UNION (SELECT a FROM t2 WHERE a > 1 GROUP BY a TOP 4) ORDER BY a DESC TOP 2",
       "() [a] FROM[t1/t1] ORDER[a DESC] UNION(() [a] FROM[t2/t2] WHERE{a > 1} GROUP[a] TOP 4) TOP 2"},
      {"SELECT a FROM t1 UNION SELECT a FROM t2 TOP 4", "[a] FROM[t1/t1] UNION([a] FROM[t2/t2] TOP 4)"},
  };
  for (const TStructureCase& c : cases) EXPECT_EQ(Describe(*Parse(c.text)), c.tree) << c.text;

  // A member's text keeps its parentheses. The root's text stops before the ";".
  const auto root = Parse("SELECT a FROM t1 UNION (SELECT a FROM t2 WHERE a IN (SELECT b FROM t3)) ORDER BY 1;");
  ASSERT_EQ(root->setMembers.size(), 1u);
  const TDataQuery& member = *root->setMembers[0];
  EXPECT_EQ(member.Parent(), root.get());
  EXPECT_EQ(member.kind, TStatementKind::skSelect);
  // Members come out with requestLive set, as this expectation requires.
  EXPECT_TRUE(member.requestLive);
  EXPECT_EQ(member.text, "(SELECT a FROM t2 WHERE a IN (SELECT b FROM t3))");
  EXPECT_EQ(root->text, "SELECT a FROM t1 UNION (SELECT a FROM t2 WHERE a IN (SELECT b FROM t3)) ORDER BY 1");
  // Nodes belong to the query they were read in; the member's sub-query is its own.
  EXPECT_EQ(root->resultFields[0].expression->ownerQuery, root.get());
  EXPECT_EQ(member.resultFields[0].expression->ownerQuery, &member);
  EXPECT_EQ(root->orderBy[0].expression->ownerQuery, root.get());
  ASSERT_EQ(member.subQueries.size(), 1u);
  EXPECT_EQ(member.subQueries[0]->Parent(), &member);
  EXPECT_TRUE(root->subQueries.empty());
}

TEST_F(StatementParserTest, InSubQueriesAreOwnedByTheirInNodes) {
  const TStructureCase cases[] = {
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u) AND c NOT IN (SELECT d FROM v ORDER BY d DESC)",
       "[a] FROM[t/t] WHERE{a IN (SELECT b FROM u) AND c NOT IN (SELECT d FROM v ORDER BY d DESC)} "
       "sub([b] FROM[u/u] ORDER[1]) sub([d] FROM[v/v] ORDER[d DESC])"},
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u WHERE b IN (SELECT c FROM w))",
       "[a] FROM[t/t] WHERE{a IN (SELECT b FROM u WHERE b IN (SELECT c FROM w))} "
       "sub([b] FROM[u/u] WHERE{b IN (SELECT c FROM w)} sub([c] FROM[w/w] ORDER[1]) ORDER[1])"},
      // The implicit ordering is the whole chain's.
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u UNION SELECT c FROM v)",
       "[a] FROM[t/t] WHERE{a IN (SELECT b FROM u UNION SELECT c FROM v)} "
       "sub([b] FROM[u/u] ORDER[1] UNION([c] FROM[v/v]))"},
      {"select a from t where a not in (select b from u order by b desc nocase)",
       "[a] FROM[t/t] WHERE{a not in (select b from u order by b desc nocase)} sub([b] FROM[u/u] ORDER[b DESC] NOCASE)"},
  };
  for (const TStructureCase& c : cases) EXPECT_EQ(Describe(*Parse(c.text)), c.tree) << c.text;

  // The sub-query sits in the NOT IN node's second argument, a column node that holds it and
  // carries its text.
  const auto root = Parse("SELECT a FROM t WHERE x = 1 OR a NOT IN (SELECT b FROM u WHERE b > 2)");
  ASSERT_EQ(root->subQueries.size(), 1u);
  const TDataQuery& subQuery = *root->subQueries[0];
  EXPECT_EQ(subQuery.Parent(), root.get());
  EXPECT_EQ(subQuery.Context(), TQueryContext::qcSubQuery);
  EXPECT_EQ(subQuery.kind, TStatementKind::skSelect);
  EXPECT_EQ(subQuery.text, "SELECT b FROM u WHERE b > 2");
  EXPECT_EQ(subQuery.where->ownerQuery, &subQuery);
  const TExpToken& in = *root->where->right;
  ASSERT_EQ(in.op, TExpOperator::eoNotInSubQuery);
  const TExpToken& operand = *in.arguments[1];
  EXPECT_EQ(operand.kind, TNodeKind::nkColumn);
  EXPECT_EQ(operand.subQuery.get(), &subQuery);
  EXPECT_EQ(operand.ownerQuery, &subQuery);
  EXPECT_EQ(operand.text, subQuery.text);
  EXPECT_EQ(operand.column, 42);
  // After the sub-query, nodes belong to the outer query again.
  EXPECT_EQ(in.arguments[0]->ownerQuery, root.get());
  EXPECT_EQ(parser_.CurrentQuery(), root.get());
  // The implicit ordering is on result column 1.
  const TExpToken& position = *subQuery.orderBy.at(0).expression;
  EXPECT_EQ(position.kind, TNodeKind::nkConstant);
  EXPECT_EQ(position.dataType, kTypeInteger);
  EXPECT_EQ(IntegerOf(position), 1);
  EXPECT_FALSE(subQuery.orderBy[0].descending);
  EXPECT_FALSE(subQuery.orderByNoCase);
}

TEST_F(StatementParserTest, TextsPositionsAndTheEndOfTheStatement) {
  // Leading blanks are not part of the text. Parsing stops at the ";", so the unclosed quote after
  // it is never scanned and raises nothing.
  const auto root = Parse("  select a,\n    b + 1 as c FROM t WHERE a > 1 GROUP BY a HAVING\n SUM(b) > 2; more 'text");
  EXPECT_EQ(root->kind, TStatementKind::skSelect);
  EXPECT_EQ(root->text, "select a,\n    b + 1 as c FROM t WHERE a > 1 GROUP BY a HAVING\n SUM(b) > 2");
  EXPECT_EQ(parser_.StatementName(), "SELECT SQL statement");
  EXPECT_TRUE(parser_.TokenIsChar(';'));
  ASSERT_EQ(root->resultFields.size(), 2u);
  EXPECT_EQ(root->resultFields[1].line, 2);
  EXPECT_EQ(root->resultFields[1].column, 5);
  EXPECT_EQ(root->whereText, "a > 1");
  EXPECT_EQ(root->havingText, "SUM(b) > 2");
  EXPECT_EQ(root->havingLine, 2);
  EXPECT_EQ(root->havingColumn, 46);

  // The statement name is upper case whatever the text's case.
  EXPECT_EQ(Parse("(sElEcT a FROM t)")->text, "(sElEcT a FROM t)");
  // The text keeps its mixed case while the statement name is upper-cased.
  EXPECT_EQ(parser_.StatementName(), "SELECT SQL statement");
}

TEST_F(StatementParserTest, TheCallersHooksAreKept) {
  std::vector<std::string> parameters;
  parser_.SetHooks({.addParameter = [&](TExpToken& parameter) { parameters.push_back(parameter.text); }});
  // The three "?" in the join condition, the WHERE and the sub-query's WHERE all reach the
  // caller's addParameter hook, and ParseStatement adds parseSubQuery beside it.
  Parse("SELECT a FROM t JOIN u ON u.k = ? WHERE a = ? AND b IN (SELECT c FROM v WHERE d = ?)");
  EXPECT_EQ(parameters.size(), 3u);
  EXPECT_TRUE(parser_.Hooks().parseSubQuery);
}

TEST_F(StatementParserTest, OtherStatementKindsAreRecognisedAndRefused) {
  struct TCase {
    const char* text;
    TStatementKind kind;
    const char* error;
  };
  const TCase cases[] = {
      {"insert INTO t VALUES (1)", TStatementKind::skInsert, "INSERT SQL statement @1:1"},
      {"UPDATE t SET a = 1", TStatementKind::skUpdate, "UPDATE SQL statement @1:1"},
      {"DELETE FROM t", TStatementKind::skDelete, "DELETE SQL statement @1:1"},
      {"Create Table t (a INTEGER)", TStatementKind::skCreateTable, "CREATE TABLE SQL statement @1:1"},
      {"CREATE INDEX i ON t (a)", TStatementKind::skCreateIndex, "CREATE INDEX SQL statement @1:1"},
      {"CREATE unique INDEX i ON t (a)", TStatementKind::skCreateIndex, "CREATE UNIQUE SQL statement @1:1"},
      {"CREATE NOCASE INDEX i ON t (a)", TStatementKind::skCreateIndex, "CREATE NOCASE SQL statement @1:1"},
      {"ALTER TABLE t ADD b INTEGER", TStatementKind::skAlterTable, "ALTER TABLE SQL statement @1:1"},
      {"EMPTY TABLE t", TStatementKind::skEmptyTable, "EMPTY TABLE SQL statement @1:1"},
      {"OPTIMIZE TABLE t", TStatementKind::skOptimizeTable, "OPTIMIZE TABLE SQL statement @1:1"},
      {"EXPORT TABLE t", TStatementKind::skExportTable, "EXPORT TABLE SQL statement @1:1"},
      {"IMPORT TABLE t", TStatementKind::skImportTable, "IMPORT TABLE SQL statement @1:1"},
      {"VERIFY TABLE t", TStatementKind::skVerifyTable, "VERIFY TABLE SQL statement @1:1"},
      {"REPAIR TABLE t", TStatementKind::skRepairTable, "REPAIR TABLE SQL statement @1:1"},
      {"UPGRADE TABLE t", TStatementKind::skUpgradeTable, "UPGRADE TABLE SQL statement @1:1"},
      {"DROP TABLE t", TStatementKind::skDropTable, "DROP TABLE SQL statement @1:1"},
      {"DROP INDEX t.i", TStatementKind::skDropIndex, "DROP INDEX SQL statement @1:1"},
      {"RENAME TABLE t TO u", TStatementKind::skRenameTable, "RENAME TABLE SQL statement @1:1"},
      {"START TRANSACTION", TStatementKind::skStartTransaction, "START TRANSACTION SQL statement @1:1"},
      {"  ROLLBACK", TStatementKind::skRollback, "ROLLBACK SQL statement @1:3"},
      {"COMMIT", TStatementKind::skCommit, "COMMIT SQL statement @1:1"},
      // The name is the opening words as written, line breaks removed, upper-cased.
      {"drop \r\n index i", TStatementKind::skDropIndex, "DROP  INDEX SQL statement @1:1"},
  };
  for (const TCase& c : cases) {
    TStatementKind kind = TStatementKind::skNone;
    // Each refusal names the opening words and points at the first word; "  ROLLBACK" gives column
    // 3. Dropping CR and LF from "drop \r\n index" leaves two blanks in "DROP  INDEX".
    EXPECT_EQ(ErrorOf(c.text, 1, 1, &kind), std::string("11949 Statement not supported yet in ") + c.error) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
  }
}

TEST_F(StatementParserTest, ErrorsNameTheTokenWithLineAndColumn) {
  struct TCase {
    const char* text;
    const char* error;
  };
  const TCase cases[] = {
      // Statement dispatch, with the name "SQL statement" before the kind is known.
      {"SELEC * FROM Quest",
       "Expected SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, "
       "VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT but instead found SELEC in SQL statement @1:1"},
      {"  ",
       "Missing SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, "
       "VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT in SQL statement @1:3"},
      {"[SELECT] a FROM t",
       "Expected SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, "
       "VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT but instead found [SELECT] in SQL statement @1:1"},
      {"(INSERT INTO t", "Expected SELECT but instead found INSERT in SQL statement @1:2"},
      {"CREATE VIEW v", "Expected TABLE, INDEX, UNIQUE, or NOCASE but instead found VIEW in SQL statement @1:8"},
      {"DROP", "Missing TABLE or INDEX in SQL statement @1:5"},
      {"ALTER INDEX i", "Expected TABLE but instead found INDEX in SQL statement @1:7"},
      {"START WORK", "Expected TRANSACTION but instead found WORK in SQL statement @1:7"},
      // End of statement.
      {"SELECT * FROM Quest INTO X", "Expected end of statement but instead found X in SELECT SQL statement @1:26"},
      {"SELECT a FROM t1 ORDER BY 1 UNION SELECT a FROM t2",
       "Expected end of statement but instead found UNION in SELECT SQL statement @1:29"},
      {"SELECT a FROM t1 UNION SELECT a FROM t2 ORDER BY 1 UNION SELECT a FROM t3",
       "Expected end of statement but instead found UNION in SELECT SQL statement @1:52"},
      {"SELECT a FROM t TOP 5 TOP 6", "Expected end of statement but instead found TOP in SELECT SQL statement @1:23"},
      {"SELECT a FROM t NOJOINOPTIMIZE TOP 5",
       "Expected end of statement but instead found TOP in SELECT SQL statement @1:32"},
      {"SELECT @@IDENTITY FROM t", "Expected end of statement but instead found FROM in SELECT SQL statement @1:19"},
      {"SELECT a, b FROM t ORDER BY a + 1",
       "Expected end of statement but instead found + in SELECT SQL statement @1:31"},
      // Required words and brackets.
      {"SELECT TOP 5 * FROM Quest", "Expected FROM but instead found 5 in SELECT SQL statement @1:12"},
      {"SELECT a, b", "Missing FROM in SELECT SQL statement @1:12"},
      {"(SELECT * FROM Quest", "Missing ) in SELECT SQL statement @1:21"},
      {"(SELECT * FROM Quest ORDER BY a;", "Expected ) but instead found ; in SELECT SQL statement @1:32"},
      {"SELECT @@IDENT", "Expected IDENTITY but instead found IDENT in SELECT SQL statement @1:10"},
      {"SELECT @ IDENTITY", "Expected @ but instead found IDENTITY in SELECT SQL statement @1:10"},
      {"SELECT a FROM t GROUP a", "Expected BY but instead found a in SELECT SQL statement @1:23"},
      {"SELECT a FROM t ORDER a", "Expected BY but instead found a in SELECT SQL statement @1:23"},
      {"SELECT a FROM t UNION ALL (SELECT b FROM u", "Missing ) in SELECT SQL statement @1:43"},
      {"SELECT a FROM t UNION ALL ORDER BY 1", "Expected SELECT but instead found ORDER in SELECT SQL statement @1:27"},
      {"SELECT a FROM t WHERE b IN (SELECT c FROM u", "Missing ) in SELECT SQL statement @1:44"},
      {"SELECT a FROM t WHERE b IN (SELECT c FROM u ORDER BY c UNION SELECT d FROM v)",
       "Expected ) but instead found UNION in SELECT SQL statement @1:56"},
      {"SELECT a FROM t WHERE b BETWEEN 1 OR 2", "Expected AND but instead found OR in SELECT SQL statement @1:35"},
      // Tables and joins.
      {"SELECT * FROM 'Quest'", "Expected table name but instead found 'Quest' in SELECT SQL statement @1:15"},
      {"SELECT * FROM db\\5", "Expected table name but instead found 5 in SELECT SQL statement @1:18"},
      {"SELECT * FROM", "Missing table name in SELECT SQL statement @1:14"},
      {"SELECT a INTO 'x' FROM t", "Expected table name but instead found 'x' in SELECT SQL statement @1:15"},
      {"SELECT * FROM Quest AS 5",
       "Expected table correlation name but instead found 5 in SELECT SQL statement @1:24"},
      {"SELECT * FROM Quest Q, Quest Q",
       "Duplicate table or table correlation name Q in SELECT SQL statement @1:24"},
      {"SELECT * FROM Quest, quest", "Duplicate table or table correlation name quest in SELECT SQL statement @1:22"},
      {"SELECT * FROM a JOIN x\\a ON 1 = 1", "Duplicate table or table correlation name a in SELECT SQL statement @1:22"},
      {"SELECT * FROM a JOIN b c WHERE x = 1", "Expected ON but instead found WHERE in SELECT SQL statement @1:26"},
      {"SELECT * FROM a LEFT OUTER b ON 1 = 1", "Expected JOIN but instead found b in SELECT SQL statement @1:28"},
      {"SELECT * FROM a JOIN b ON a.x = b.x FULL JOIN c ON 1 = 1",
       "Invalid expression FULL found  in SELECT SQL statement @1:37"},
      {"SELECT * FROM ((a JOIN b ON a.x = b.x) WHERE a.y = 1",
       "Expected ) but instead found WHERE in SELECT SQL statement @1:40"},
      {"SELECT * FROM a JOIN b ON a.x IN (SELECT y FROM c)",
       "Invalid expression SELECT found  in SELECT SQL statement @1:35"},
      // What each clause admits.
      {"SELECT ? FROM t", "Invalid expression ? found  in SELECT SQL statement @1:8"},
      {"SELECT a FROM t WHERE SUM(a) > 1", "Invalid expression SUM found  in SELECT SQL statement @1:23"},
      {"SELECT a FROM t GROUP BY a HAVING a LIKE 'x'",
       "Invalid expression LIKE found  in SELECT SQL statement @1:37"},
      {"SELECT a FROM t WHERE b IN (SELECT c INTO x FROM u)",
       "Invalid expression INTO found  in SELECT SQL statement @1:38"},
      {"SELECT a FROM t UNION SELECT a INTO x FROM u",
       "Invalid expression INTO found  in SELECT SQL statement @1:32"},
      {"SELECT a FROM t WHERE", "Missing expression in SELECT SQL statement @1:22"},
      {"SELECT * FROM Quest WHERE", "Missing expression in SELECT SQL statement @1:26"},
      // Kinds of items.
      {"SELECT a AS 1 FROM t", "Expected column name but instead found 1 in SELECT SQL statement @1:13"},
      {"SELECT a TRUE FROM t", "Expected column name but instead found TRUE in SELECT SQL statement @1:10"},
      {"SELECT a FROM t GROUP BY UPPER(a)",
       "Expected column name or constant value but instead found UPPER in SELECT SQL statement @1:26"},
      {"SELECT a FROM t ORDER BY a, LENGTH(a)",
       "Expected column name or constant value but instead found LENGTH in SELECT SQL statement @1:29"},
      // Aggregates and grouping.
      {"SELECT a FROM t HAVING a > 1",
       "A GROUP BY clause must exist in order to use the HAVING clause in SELECT SQL statement @1:17"},
      {"SELECT SUM(MAX(a)) FROM t", "Invalid nesting of aggregate functions in SELECT SQL statement @1:12"},
      {"SELECT 1 + AVG(a * COUNT(b)) FROM t",
       "Invalid nesting of aggregate functions in SELECT SQL statement @1:20"},
      {"SELECT a FROM t GROUP BY a HAVING COUNT(AVG(b)) > 1",
       "Invalid nesting of aggregate functions in SELECT SQL statement @1:41"},
      // The tail.
      {"SELECT a FROM t TOP x", "Expected Integer but instead found x in SELECT SQL statement @1:21"},
      {"SELECT a FROM t TOP 1.5", "Expected Integer but instead found 1.5 in SELECT SQL statement @1:21"},
      {"SELECT a FROM t TOP 3000000000",
       "Expected Integer but instead found 3000000000 in SELECT SQL statement @1:21"},
      {"SELECT a FROM t TOP", "Missing Integer in SELECT SQL statement @1:20"},
      {"SELECT a FROM t LOCALE CODE 99999",
       "Expected locale code but instead found 99999 in SELECT SQL statement @1:29"},
      {"SELECT a FROM t LOCALE CODE 'German (Germany)'",
       "Expected locale code but instead found 'German (Germany)' in SELECT SQL statement @1:29"},
      {"SELECT a FROM t LOCALE 'Klingon'",
       "Expected locale constant but instead found 'Klingon' in SELECT SQL statement @1:24"},
      {"SELECT a FROM t LOCALE 1031", "Expected locale constant but instead found 1031 in SELECT SQL statement @1:24"},
      {"SELECT a FROM t ENCRYPTED 'pw'", "Expected WITH but instead found 'pw' in SELECT SQL statement @1:27"},
      {"SELECT a FROM t ENCRYPTED WITH pw", "Expected String but instead found pw in SELECT SQL statement @1:32"},
      // Scanner errors carry the statement name too.
      {"SELECT a FROM [t", "Missing ] in SELECT SQL statement @1:15"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.text), std::string("11949 ") + c.error) << c.text;
}

TEST_F(StatementParserTest, PositionsCountFromTheCallersStart) {
  // The first line counts columns from the start column, later lines from 1.
  EXPECT_EQ(ErrorOf("SELEC *", 12, 5),
            "11949 Expected SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, "
            "IMPORT, VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT but instead found SELEC in SQL statement "
            "@12:5");
  EXPECT_EQ(ErrorOf("SELECT a FRM t", 12, 5),
            "11949 Expected FROM but instead found t in SELECT SQL statement @12:18");
  EXPECT_EQ(ErrorOf("SELECT a\r\nFROM t WHERE", 12, 5), "11949 Missing expression in SELECT SQL statement @13:13");
  EXPECT_EQ(ErrorOf("SELECT a\nFROM t Q,\n u Q", 12, 5),
            "11949 Duplicate table or table correlation name Q in SELECT SQL statement @14:2");

  // The engine's message for 11949.
  parser_.SetNames("Quests", "");
  try {
    parser_.Load("SELECT * FROM Quest WHERE", 12, 5);
    parser_.NextToken();
    TDataQuery root(nullptr, TQueryContext::qcStatement);
    ParseStatement(parser_, root);
    // Reached only if no error is raised, which fails the test.
    FAIL();
  } catch (const EKuraEngineError& error) {
    EXPECT_STREQ(error.what(),
                 "Kura Engine Error # 11949 SQL parsing error - Missing expression in SELECT SQL statement at line 12, "
                 "column 30");
  }
}

}  // namespace
}  // namespace kura
