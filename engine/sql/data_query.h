#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/expr/exp_token.h"

// The tree of a parsed statement: one TDataQuery per SELECT (the statement itself, every
// IN sub-query and every member of a UNION, INTERSECT or EXCEPT chain), with its source
// tables, select items, grouping and ordering. Executing a query keeps its own state apart
// from the tree.
namespace kura {

// Statement kinds, numbered as the engine reports them.
enum class TStatementKind : std::uint8_t {
  skNone = 0,
  skSelect = 1,
  skInsert = 2,
  skUpdate = 3,
  skDelete = 4,
  skCreateTable = 5,
  skAlterTable = 6,
  skEmptyTable = 7,
  skOptimizeTable = 8,
  skExportTable = 9,
  skImportTable = 10,
  skVerifyTable = 11,
  skRepairTable = 12,
  skUpgradeTable = 13,
  skDropTable = 14,
  skRenameTable = 15,
  skCreateIndex = 16,
  skDropIndex = 17,
  skStartTransaction = 18,
  skRollback = 19,
  skCommit = 20,
};

// Where a query stands in its statement.
enum class TQueryContext : std::uint8_t { qcStatement = 0, qcInsertSelect = 1, qcSubQuery = 2 };

// The operation joining a set member to the chain before it.
enum class TSetOperation : std::uint8_t {
  soNone = 0,
  soUnion = 1,
  soUnionAll = 2,
  soIntersect = 3,
  soIntersectAll = 4,
  soExcept = 5,
  soExceptAll = 6,
};

// The aggregate at the top of a select item.
enum class TAggregateKind : std::uint8_t {
  akNone = 0,
  akSum = 1,
  akRunSum = 2,
  akMin = 3,
  akMax = 4,
  akAvg = 5,
  akStdDev = 6,
  akCount = 8,
};

enum class TJoinKind : std::uint8_t { jkInner = 1, jkLeftOuter = 2, jkRightOuter = 3 };

// One table of FROM or of a JOIN.
struct TSourceTable {
  // 1-based, in order of appearance.
  std::int32_t number = 0;
  std::int32_t line = 0;
  std::int32_t column = 0;
  // As written: a name, a path, or "database\name".
  std::string tableName;
  std::string correlationName;
  bool exclusive = false;
};

// One item of the select list.
struct TResultField {
  std::unique_ptr<TExpToken> expression;
  // The alias as written, or none.
  std::unique_ptr<TExpToken> alias;
  // The item text as written, CR and LF removed.
  std::string text;
  std::int32_t line = 0;
  std::int32_t column = 0;
  // The item is `*` or `corr.*`.
  bool star = false;
  // Not a plain column.
  bool computed = false;
  bool containsAggregate = false;
  TAggregateKind aggregate = TAggregateKind::akNone;
};

// One item of ORDER BY or GROUP BY: a column reference or a result column position.
struct TOrderItem {
  std::unique_ptr<TExpToken> expression;
  std::string text;
  bool descending = false;
  // The order an IN sub-query without ORDER BY is given; its letter case is not compared.
  bool implicit = false;
};

struct TJoinExpression {
  // Index into the query's source tables of the joined table.
  std::size_t table = 0;
  TJoinKind kind = TJoinKind::jkInner;
  std::unique_ptr<TExpToken> condition;
};

class TDataQuery : public TExpQuery {
 public:
  TDataQuery(TDataQuery* parent, TQueryContext context) : parent_(parent), context_(context) {}
  TDataQuery(const TDataQuery&) = delete;
  TDataQuery& operator=(const TDataQuery&) = delete;

  TDataQuery* Parent() const noexcept { return parent_; }
  TQueryContext Context() const noexcept { return context_; }

  // --- Parse results
  TStatementKind kind = TStatementKind::skNone;
  TSetOperation setOperation = TSetOperation::soNone;
  bool parenthesised = false;
  // IN (SELECT ...) queries met in this query's WHERE; shared with the IN nodes.
  std::vector<std::shared_ptr<TDataQuery>> subQueries;
  // The members of the UNION, INTERSECT, EXCEPT chain, in order.
  std::vector<std::unique_ptr<TDataQuery>> setMembers;
  std::vector<TSourceTable> sourceTables;
  std::vector<TJoinExpression> joins;
  std::vector<TResultField> resultFields;
  std::vector<TOrderItem> orderBy;
  bool orderByNoCase = false;
  std::vector<TOrderItem> groupBy;
  std::unique_ptr<TExpToken> where;
  std::unique_ptr<TExpToken> having;
  // Position of the WHERE and HAVING words and their conditions' texts, for plans.
  std::string whereText;
  std::string havingText;
  std::int32_t havingLine = 0;
  std::int32_t havingColumn = 0;
  bool distinct = false;
  // More than one table, or a JOIN.
  bool joined = false;
  bool starQuery = false;
  std::string intoTable;
  std::int32_t top = -1;
  std::optional<std::uint32_t> locale;
  bool encrypted = false;
  std::string password;
  bool noJoinOptimize = false;
  bool joinOptimizeCosts = false;
  bool identityQuery = false;
  // This query's text as written, for plans and sub-query texts.
  std::string text;

  // Copied from the statement at prepare for the statement itself; set for the others.
  bool requestLive = true;

 private:
  TDataQuery* parent_;
  TQueryContext context_;
};

}  // namespace kura
