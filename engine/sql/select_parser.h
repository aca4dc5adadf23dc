#pragma once

#include <memory>

#include "engine/expr/expression_parser.h"
#include "engine/sql/data_query.h"

// The SELECT grammar: select list, FROM with joins, WHERE, GROUP BY, HAVING, ORDER BY, the
// tail, the set-operation chain and IN sub-queries. The statement dispatch hands a SELECT
// over once its opening words are read.
namespace kura {

// Reads a SELECT into `query` from the token after the word SELECT up to its last token:
// for a parenthesised query its ")", for a query that is no set member its set-operation
// chain with the chain's ORDER BY and tail. `query.parenthesised` is set by the caller, who
// also checks what follows. `query` is the parser's current query while it is read.
void ParseSelectAfterWord(TExpressionParser& parser, TDataQuery& query);

// The parser's parseSubQuery hook: at the SELECT of an IN (SELECT ...) in the current
// query, reads a sub-query (context qcSubQuery) into the current query's sub-queries up to
// the closing bracket (not consumed) and returns the column-reference node that owns it.
std::unique_ptr<TExpToken> ParseSubQuery(TExpressionParser& parser);

}  // namespace kura
