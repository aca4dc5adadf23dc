/*
 * Parses the SELECT grammar into a TDataQuery. A TSelectReader reads one query's clauses in a
 * fixed order: select list, INTO, FROM, WHERE, GROUP BY, HAVING, ORDER BY and the tail. For a
 * query that is not itself a set member, it then reads a chain of UNION, INTERSECT and EXCEPT
 * members, each read by ReadWholeSelect into a child query with a reader of its own.
 * TCurrentQueryScope makes the query being read the parser's current one and puts the outer one
 * back afterwards. ParseSubQuery hangs a new sub-query under the current query and returns the
 * node that owns it.
 */
#include "engine/sql/select_parser.h"

#include <optional>

#include "engine/sql/query_sources.h"
#include "engine/sql/query_tail.h"
#include "engine/sql/sql_tokens.h"

namespace kura {
namespace {

// The test relies on the aggregate operators lying in one contiguous range of the enum, from eoSum
// to eoStdDev.
bool IsAggregateCall(const TExpToken& node) {
  return node.kind == TNodeKind::nkFunction && node.op >= TExpOperator::eoSum && node.op <= TExpOperator::eoStdDev;
}

// Any operator that is not an aggregate maps to akNone.
TAggregateKind AggregateKindOf(TExpOperator op) {
  switch (op) {
    case TExpOperator::eoSum: return TAggregateKind::akSum;
    case TExpOperator::eoRunSum: return TAggregateKind::akRunSum;
    case TExpOperator::eoCount: return TAggregateKind::akCount;
    case TExpOperator::eoMin: return TAggregateKind::akMin;
    case TExpOperator::eoMax: return TAggregateKind::akMax;
    case TExpOperator::eoAvg: return TAggregateKind::akAvg;
    case TExpOperator::eoStdDev: return TAggregateKind::akStdDev;
    default: return TAggregateKind::akNone;
  }
}

// Whether the tree holds an aggregate call; one inside another's argument is refused.
bool ContainsAggregate(const TExpressionParser& parser, const TExpToken& node, bool insideAggregate = false) {
  // `insideAggregate` is passed down through every child, so SUM(COUNT(x)) is reported at COUNT.
  // `found` ORs all the children, so the whole tree is visited even after a match.
  const bool aggregate = IsAggregateCall(node);
  if (aggregate && insideAggregate) parser.RaiseAt("Invalid nesting of aggregate functions", node.line, node.column);
  const bool inside = insideAggregate || aggregate;
  bool found = aggregate;
  if (node.left) found |= ContainsAggregate(parser, *node.left, inside);
  if (node.right) found |= ContainsAggregate(parser, *node.right, inside);
  for (const auto& argument : node.arguments) found |= ContainsAggregate(parser, *argument, inside);
  return found;
}

// Makes a query the parser's current one (the owner of new nodes) for the scope's life.
class TCurrentQueryScope {
 public:
  // The outer current query is saved before it is replaced. The destructor restores it when the
  // scope ends, including during unwinding, so a nested read leaves the parser pointing at the
  // outer query.
  TCurrentQueryScope(TExpressionParser& parser, TDataQuery& query) : parser_(parser), outer_(parser.CurrentQuery()) {
    parser_.SetCurrentQuery(&query);
  }
  ~TCurrentQueryScope() { parser_.SetCurrentQuery(outer_); }
  TCurrentQueryScope(const TCurrentQueryScope&) = delete;
  TCurrentQueryScope& operator=(const TCurrentQueryScope&) = delete;

 private:
  TExpressionParser& parser_;
  TExpQuery* outer_;
};

// Declared ahead of TSelectReader because ReadSetChain calls it and it in turn builds a reader.
void ReadWholeSelect(TExpressionParser& parser, TDataQuery& query);

// One SELECT, clause by clause, in the order the grammar fixes.
class TSelectReader {
 public:
  TSelectReader(TExpressionParser& parser, TDataQuery& query) : parser_(parser), query_(query) {}

  void Read();

 private:
  // A set member is any query whose setOperation is not soNone.
  bool IsSetMember() const { return query_.setOperation != TSetOperation::soNone; }
  // Only the statement itself may write INTO.
  bool IsStatementRoot() const {
    // True only for a statement-level query with no parent, so a sub-query or set member cannot
    // take INTO.
    return query_.Context() == TQueryContext::qcStatement && query_.Parent() == nullptr;
  }
  // The text from `start` to the end of the token before the current one.
  std::string TextFrom(std::size_t start) const {
    return std::string(parser_.TextBetween(start, parser_.PreviousTokenEnd()));
  }

  void ReadSelectList();
  TResultField ReadResultField();
  std::unique_ptr<TExpToken> ReadAlias();
  void ReadWhere();
  void ReadGroupBy();
  void ReadHaving();
  void ReadOrderBy();
  // A GROUP BY or ORDER BY item: a column reference or a result column position.
  TOrderItem ReadOrderItem();
  void ReadSetChain();
  std::optional<TSetOperation> ReadSetOperation();
  void AddImplicitOrder();

  TExpressionParser& parser_;
  TDataQuery& query_;
};

void TSelectReader::Read() {
  TCurrentQueryScope scope(parser_, query_);
  // The identity form is exactly "@@IDENTITY"; the second '@' and the word are required.
  if (parser_.SkipChar('@')) {
    // SELECT @@IDENTITY: the session's last auto-increment value, nothing else follows.
    parser_.RequireChar('@');
    parser_.RequireWord("IDENTITY");
    query_.identityQuery = true;
    return;
  }
  // ALL is the default and is just skipped.
  if (parser_.TokenIs("ALL")) parser_.NextToken();
  if (parser_.TokenIs("DISTINCT")) {
    query_.distinct = true;
    parser_.NextToken();
  }
  ReadSelectList();
  if (parser_.TokenIs("INTO")) {
    if (!IsStatementRoot()) parser_.RaiseInvalidExpression();
    parser_.NextToken();
    query_.intoTable = ReadTableName(parser_);
  }
  ReadFromClause(parser_, query_);
  ReadWhere();
  ReadGroupBy();
  ReadHaving();
  // A set member reads no ORDER BY of its own; the chain's ORDER BY is read after the last member.
  if (!IsSetMember()) ReadOrderBy();
  ReadTail(parser_, query_);
  // A parenthesised query consumes its own closing bracket here.
  if (query_.parenthesised) parser_.RequireChar(')');
  if (IsSetMember()) return;
  // An ORDER BY of the first query ends the statement before any set word.
  if (query_.orderBy.empty()) ReadSetChain();
  // A sub-query without ORDER BY is given an implicit ordering on its first result column.
  if (query_.Context() == TQueryContext::qcSubQuery && query_.orderBy.empty()) AddImplicitOrder();
}

void TSelectReader::ReadSelectList() {
  do {
    query_.resultFields.push_back(ReadResultField());
  } while (parser_.SkipChar(','));
  // Only a list made of the single item "*" counts as a star query; text such as "a.*" does not
  // match.
  query_.starQuery = query_.resultFields.size() == 1 && query_.resultFields.front().text == "*";
}

TResultField TSelectReader::ReadResultField() {
  TResultField field;
  field.line = parser_.TokenLine();
  field.column = parser_.TokenColumn();
  const std::size_t start = parser_.TokenStart();
  // The raw source text from the item's first token is kept for the field, with its line breaks
  // removed.
  field.expression = parser_.ParseExpression(kSelectItemFlags);
  field.text = WithoutLineBreaks(TextFrom(start));
  const TExpToken& expression = *field.expression;
  const bool column = expression.kind == TNodeKind::nkColumn;
  // `star` holds only for a column node named "*"; any node that is not a plain column counts as
  // computed.
  field.star = column && expression.columnName == "*";
  field.computed = !column;
  // Besides finding aggregates, this call reports an error for a nested aggregate.
  field.containsAggregate = ContainsAggregate(parser_, expression);
  // The aggregate kind is set only when the top node is the call, so SUM(x)+1 has
  // containsAggregate set but no kind.
  if (IsAggregateCall(expression)) field.aggregate = AggregateKindOf(expression.op);
  field.alias = ReadAlias();
  return field;
}

std::unique_ptr<TExpToken> TSelectReader::ReadAlias() {
  if (parser_.TokenIs("AS")) {
    parser_.NextToken();
  } else if (!IsNameToken(parser_) || parser_.TokenIs("INTO") || parser_.TokenIs("FROM")) {
    return nullptr;
  }
  std::unique_ptr<TExpToken> alias = parser_.ParsePrimary(kSingleItemFlags);
  // Only a plain column name may serve as an alias; anything else is reported at the alias.
  if (alias->kind != TNodeKind::nkColumn) {
    parser_.RaiseAt("Expected column name but instead found " + alias->text, alias->line, alias->column);
  }
  return alias;
}

void TSelectReader::ReadWhere() {
  if (!parser_.TokenIs("WHERE")) return;
  parser_.NextToken();
  const std::size_t start = parser_.TokenStart();
  query_.where = parser_.ParseExpression(kWhereFlags);
  query_.whereText = TextFrom(start);
}

void TSelectReader::ReadGroupBy() {
  if (!parser_.TokenIs("GROUP")) return;
  parser_.NextToken();
  parser_.RequireWord("BY");
  do {
    query_.groupBy.push_back(ReadOrderItem());
  } while (parser_.SkipChar(','));
}

void TSelectReader::ReadHaving() {
  if (!parser_.TokenIs("HAVING")) return;
  // The position of the HAVING word is recorded first so the missing-GROUP-BY error points at it.
  query_.havingLine = parser_.TokenLine();
  query_.havingColumn = parser_.TokenColumn();
  if (query_.groupBy.empty()) {
    parser_.RaiseAt("A GROUP BY clause must exist in order to use the HAVING clause", query_.havingLine,
                    query_.havingColumn);
  }
  parser_.NextToken();
  const std::size_t start = parser_.TokenStart();
  query_.having = parser_.ParseExpression(kHavingFlags);
  query_.havingText = TextFrom(start);
  // The result is ignored; the call only refuses nested aggregates in HAVING.
  ContainsAggregate(parser_, *query_.having);
}

void TSelectReader::ReadOrderBy() {
  if (!parser_.TokenIs("ORDER")) return;
  parser_.NextToken();
  parser_.RequireWord("BY");
  do {
    // emplace_back returns the stored item, so DESC marks the list's entry. ASC, or no direction
    // at all, leaves it ascending.
    TOrderItem& item = query_.orderBy.emplace_back(ReadOrderItem());
    if (parser_.TokenIs("ASC") || parser_.TokenIs("ASCENDING")) {
      parser_.NextToken();
    } else if (parser_.TokenIs("DESC") || parser_.TokenIs("DESCENDING")) {
      item.descending = true;
      parser_.NextToken();
    }
  } while (parser_.SkipChar(','));
  // NOCASE may appear once after the last item and applies to the whole ORDER BY.
  if (parser_.TokenIs("NOCASE")) {
    query_.orderByNoCase = true;
    parser_.NextToken();
  }
}

TOrderItem TSelectReader::ReadOrderItem() {
  TOrderItem item;
  const std::size_t start = parser_.TokenStart();
  // Only a single primary is read. A constant stands for a result column position, as in "ORDER BY
  // 2".
  item.expression = parser_.ParsePrimary(kSingleItemFlags);
  item.text = TextFrom(start);
  const TExpToken& expression = *item.expression;
  if (expression.kind != TNodeKind::nkColumn && expression.kind != TNodeKind::nkConstant) {
    parser_.RaiseAt("Expected column name or constant value but instead found " + expression.text, expression.line,
                    expression.column);
  }
  return item;
}

void TSelectReader::ReadSetChain() {
  bool chained = false;
  // The loop ends at the first token that is no set word. Each member gets this query as parent,
  // the same context and requestLive set.
  while (const std::optional<TSetOperation> operation = ReadSetOperation()) {
    auto member = std::make_unique<TDataQuery>(&query_, query_.Context());
    member->kind = TStatementKind::skSelect;
    member->setOperation = *operation;
    member->requestLive = true;
    // The member is stored in setMembers before it is read, and it is read through its stored
    // pointer.
    ReadWholeSelect(parser_, *query_.setMembers.emplace_back(std::move(member)));
    chained = true;
  }
  if (!chained) return;
  // The ordering and the tail after the last member are the whole chain's.
  ReadOrderBy();
  ReadTail(parser_, query_);
}

std::optional<TSetOperation> TSelectReader::ReadSetOperation() {
  // Each set word has a distinct and an ALL variant. ALL picks the latter, and an optional
  // DISTINCT changes nothing, so "UNION DISTINCT" equals "UNION".
  TSetOperation distinct;
  TSetOperation all;
  if (parser_.TokenIs("UNION")) {
    distinct = TSetOperation::soUnion;
    all = TSetOperation::soUnionAll;
  } else if (parser_.TokenIs("INTERSECT")) {
    distinct = TSetOperation::soIntersect;
    all = TSetOperation::soIntersectAll;
  } else if (parser_.TokenIs("EXCEPT")) {
    distinct = TSetOperation::soExcept;
    all = TSetOperation::soExceptAll;
  } else {
    return std::nullopt;
  }
  parser_.NextToken();
  if (parser_.TokenIs("ALL")) {
    parser_.NextToken();
    return all;
  }
  if (parser_.TokenIs("DISTINCT")) parser_.NextToken();
  return distinct;
}

void TSelectReader::AddImplicitOrder() {
  // An IN sub-query's rows are looked up by their one column.
  auto position = std::make_unique<TExpToken>();
  // The constant 1 is marked implicit and ascending, which sets it apart from a written ORDER BY
  // 1.
  position->kind = TNodeKind::nkConstant;
  position->ownerQuery = &query_;
  position->text = "1";
  position->SetIntegerValue(1);
  query_.orderBy.push_back({.expression = std::move(position), .text = "1", .descending = false, .implicit = true});
}

// A set member or sub-query from its "(" or word SELECT, with its text.
void ReadWholeSelect(TExpressionParser& parser, TDataQuery& query) {
  // `start` is taken before the optional '(' so the stored text includes both brackets of a
  // parenthesised query.
  const std::size_t start = parser.TokenStart();
  query.parenthesised = parser.SkipChar('(');
  parser.RequireWord("SELECT");
  TSelectReader(parser, query).Read();
  query.text = parser.TextBetween(start, parser.PreviousTokenEnd());
}

}  // namespace

// Unlike ReadWholeSelect, this sets neither `parenthesised` nor `text`; the caller sets those.
void ParseSelectAfterWord(TExpressionParser& parser, TDataQuery& query) { TSelectReader(parser, query).Read(); }

std::unique_ptr<TExpToken> ParseSubQuery(TExpressionParser& parser) {
  // Every query the SQL parser makes current is a TDataQuery.
  auto& outer = static_cast<TDataQuery&>(*parser.CurrentQuery());
  // Shared because both the outer query's sub-query list and the returned node hold it; it is
  // registered before it is read.
  auto subQuery = std::make_shared<TDataQuery>(&outer, TQueryContext::qcSubQuery);
  subQuery->kind = TStatementKind::skSelect;
  subQuery->requestLive = true;
  outer.subQueries.push_back(subQuery);

  auto node = std::make_unique<TExpToken>();
  node->kind = TNodeKind::nkColumn;
  node->line = parser.TokenLine();
  node->column = parser.TokenColumn();
  // The node's owner is the sub-query itself, not the outer query.
  node->ownerQuery = subQuery.get();
  node->subQuery = subQuery;
  ReadWholeSelect(parser, *subQuery);
  node->text = subQuery->text;
  return node;
}

}  // namespace kura
