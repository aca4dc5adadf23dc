#pragma once

#include "engine/expr/expression_parser.h"
#include "engine/sql/data_query.h"

// The end of a SELECT: the clauses after ORDER BY that shape its result table.
namespace kura {

// Reads, each optional and in this order, TOP n, LOCALE CODE n or LOCALE 'name', ENCRYPTED
// WITH 'password', NOJOINOPTIMIZE and JOINOPTIMIZECOSTS into the query.
void ReadTail(TExpressionParser& parser, TDataQuery& query);

}  // namespace kura
