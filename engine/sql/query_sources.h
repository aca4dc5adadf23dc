#pragma once

#include <string>

#include "engine/expr/expression_parser.h"
#include "engine/sql/data_query.h"

// The tables a SELECT reads: FROM with its table references and joins, and table names.
namespace kura {

// A table name, or two joined by "\" (a table of another database or directory); each an
// identifier, bracketed or double-quoted name, else an expected-error with "table name".
std::string ReadTableName(TExpressionParser& parser);

// Requires FROM and reads the table references separated by commas, each with its joins,
// into the query's source tables and joins; sets `joined` for a comma or a JOIN.
void ReadFromClause(TExpressionParser& parser, TDataQuery& query);

}  // namespace kura
