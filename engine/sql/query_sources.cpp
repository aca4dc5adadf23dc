#include "engine/sql/query_sources.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "engine/sql/sql_tokens.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

// Words that end a FROM table where a bare correlation name could stand.
constexpr std::string_view kFromTableFollowers[] = {
    "EXCLUSIVE", "LEFT",  "RIGHT",     "INNER",  "JOIN",           "WHERE", "ORDER",     "GROUP",  "HAVING",
    "TOP",       "RANGE", "ENCRYPTED", "LOCALE", "NOJOINOPTIMIZE", "UNION", "INTERSECT", "EXCEPT"};
// The same after a joined table.
constexpr std::string_view kJoinedTableFollowers[] = {"EXCLUSIVE", "ON"};

// The correlation name a table gets when none is written: its name without the path (or
// database) and without the file extension.
std::string DefaultCorrelationName(std::string_view tableName) {
  std::string_view name = tableName;
  if (const std::size_t separator = name.find_last_of("/\\"); separator != std::string_view::npos) {
    name.remove_prefix(separator + 1);
  }
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

class TSourceReader {
 public:
  TSourceReader(TExpressionParser& parser, TDataQuery& query) : parser_(parser), query_(query) {}

  // One table reference: opening brackets, a table, its joins and the closing brackets.
  void ReadTableReference();

 private:
  // A table with its correlation name and EXCLUSIVE; returns its index in the source tables.
  std::size_t ReadSourceTable(std::span<const std::string_view> followers);
  bool StartsCorrelationName(std::span<const std::string_view> followers) const;
  // The words of a join up to JOIN, or none when no join starts here.
  std::optional<TJoinKind> ReadJoinWords();
  void CloseBrackets(int& open);

  TExpressionParser& parser_;
  TDataQuery& query_;
};

void TSourceReader::ReadTableReference() {
  int open = 0;
  while (parser_.SkipChar('(')) ++open;
  ReadSourceTable(kFromTableFollowers);
  CloseBrackets(open);
  while (const std::optional<TJoinKind> kind = ReadJoinWords()) {
    query_.joined = true;
    const std::size_t table = ReadSourceTable(kJoinedTableFollowers);
    parser_.RequireWord("ON");
    query_.joins.push_back({.table = table, .kind = *kind, .condition = parser_.ParseExpression(kJoinFlags)});
    CloseBrackets(open);
  }
  // Full outer joins are not supported.
  if (parser_.TokenIs("FULL")) parser_.RaiseInvalidExpression();
  if (open > 0) parser_.RaiseCharacter(')');
}

std::size_t TSourceReader::ReadSourceTable(std::span<const std::string_view> followers) {
  TSourceTable table;
  table.number = static_cast<std::int32_t>(query_.sourceTables.size() + 1);
  table.line = parser_.TokenLine();
  table.column = parser_.TokenColumn();
  table.tableName = ReadTableName(parser_);
  if (parser_.TokenIs("AS")) {
    parser_.NextToken();
    table.correlationName = ReadName(parser_, "table correlation name");
  } else if (StartsCorrelationName(followers)) {
    table.correlationName = ReadName(parser_, "table correlation name");
  } else {
    table.correlationName = DefaultCorrelationName(table.tableName);
  }
  if (parser_.TokenIs("EXCLUSIVE")) {
    table.exclusive = true;
    parser_.NextToken();
  }
  const bool duplicate = std::ranges::any_of(query_.sourceTables, [&](const TSourceTable& other) {
    return SameNameIgnoringCase(other.correlationName, table.correlationName);
  });
  if (duplicate) {
    parser_.RaiseAt("Duplicate table or table correlation name " + table.correlationName, table.line, table.column);
  }
  query_.sourceTables.push_back(std::move(table));
  return query_.sourceTables.size() - 1;
}

bool TSourceReader::StartsCorrelationName(std::span<const std::string_view> followers) const {
  if (!IsNameToken(parser_)) return false;
  if (std::ranges::any_of(followers, [&](std::string_view word) { return parser_.TokenIs(word); })) return false;
  // The SELECT of an INSERT may be followed by the INSERT's COMMIT clause.
  return !(query_.Context() == TQueryContext::qcInsertSelect && parser_.TokenIs("COMMIT"));
}

std::optional<TJoinKind> TSourceReader::ReadJoinWords() {
  TJoinKind kind = TJoinKind::jkInner;
  if (parser_.TokenIs("LEFT") || parser_.TokenIs("RIGHT")) {
    kind = parser_.TokenIs("LEFT") ? TJoinKind::jkLeftOuter : TJoinKind::jkRightOuter;
    parser_.NextToken();
    if (parser_.TokenIs("OUTER")) parser_.NextToken();
  } else if (parser_.TokenIs("INNER")) {
    parser_.NextToken();
  } else if (!parser_.TokenIs("JOIN")) {
    return std::nullopt;
  }
  parser_.RequireWord("JOIN");
  return kind;
}

void TSourceReader::CloseBrackets(int& open) {
  while (open > 0 && parser_.SkipChar(')')) --open;
}

}  // namespace

std::string ReadTableName(TExpressionParser& parser) {
  std::string name = ReadName(parser, "table name");
  if (parser.SkipChar('\\')) name += "\\" + ReadName(parser, "table name");
  return name;
}

void ReadFromClause(TExpressionParser& parser, TDataQuery& query) {
  parser.RequireWord("FROM");
  TSourceReader reader(parser, query);
  reader.ReadTableReference();
  while (parser.SkipChar(',')) {
    query.joined = true;
    reader.ReadTableReference();
  }
}

}  // namespace kura
