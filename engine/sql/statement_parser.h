#pragma once

#include "engine/expr/expression_parser.h"
#include "engine/sql/data_query.h"

// The SQL statement grammar: the dispatch on the opening words and the SELECT statement
// with its set-operation chain and IN sub-queries, read token by token through the
// expression parser, which reads every expression of the statement.
namespace kura {

// Requires `parser` loaded with the statement text and its first token read, and `root`
// fresh (context qcStatement). Fills the tree of the statement, sets the parser's statement
// name ("SELECT SQL statement", ...), current query and parseSubQuery hook (the other hooks
// are kept), and requires the end of the statement (";" or the end of the text; the ";"
// stays the current token and nothing after it is read). Raises 11949 with the parser's
// position on any error; statement kinds other than SELECT are recognised and then refused
// with "Statement not supported yet" at their first word.
void ParseStatement(TExpressionParser& parser, TDataQuery& root);

}  // namespace kura
