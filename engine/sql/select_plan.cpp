// The plan text of a SELECT over one table: header, tables, result generation, WHERE
// execution and footer.
#include <cstdio>

#include "engine/sql/query_statement.h"
#include "engine/sql/select_query.h"

namespace kura {
namespace {

const std::string kDoubleRule(80, '=');
const std::string kSingleRule(80, '-');

std::string_view OperationName(TSetOperation operation) {
  switch (operation) {
    case TSetOperation::soUnion:
      return "UNION";
    case TSetOperation::soUnionAll:
      return "UNION ALL";
    case TSetOperation::soIntersect:
      return "INTERSECT";
    case TSetOperation::soIntersectAll:
      return "INTERSECT ALL";
    case TSetOperation::soExcept:
      return "EXCEPT";
    case TSetOperation::soExceptAll:
      return "EXCEPT ALL";
    case TSetOperation::soNone:
      break;
  }
  return "";
}

std::string_view LevelName(TOptimizeLevel level) {
  switch (level) {
    case TOptimizeLevel::olFull:
      return "OPTIMIZED";
    case TOptimizeLevel::olPartial:
      return "PARTIALLY-OPTIMIZED";
    case TOptimizeLevel::olNone:
      break;
  }
  return "UN-OPTIMIZED";
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

void TSelectQuery::PlanHeader() {
  if (!statement_.PlanWanted()) return;
  if (query_.Context() == TQueryContext::qcSubQuery) {
    for (const char* line : {kSingleRule.c_str(), "Sub-query", kSingleRule.c_str()}) statement_.PlanLine(line);
  } else if (query_.setOperation != TSetOperation::soNone) {
    statement_.PlanLine(kSingleRule);
    statement_.PlanLine(std::string(OperationName(query_.setOperation)) + " query");
    statement_.PlanLine(kSingleRule);
  } else {
    statement_.PlanLine(kDoubleRule);
    statement_.PlanLine("SQL statement (Executed with 1.00 Build 1)");
    statement_.PlanLine(kDoubleRule);
  }
  statement_.PlanLine("");
  statement_.PlanLine(WithoutTrailingBlanks(query_.text));
  statement_.PlanLine("");
}

void TSelectQuery::PlanTables() {
  if (!statement_.PlanWanted() || !source_) return;
  statement_.PlanLine("Tables Involved");
  statement_.PlanLine("---------------");
  statement_.PlanLine("");
  TDataCursor& cursor = *source_->cursor;
  statement_.PlanLine(source_->table->tableName + " (" + source_->table->correlationName + ") table opened " +
                      (cursor.Exclusive() ? "exclusive" : "shared") + ", has " +
                      std::to_string(cursor.TotalRecordCount()) + " rows");
  statement_.PlanLine("");
}

void TSelectQuery::PlanResult() {
  if (!statement_.PlanWanted()) return;
  statement_.PlanLine("Result Set Generation");
  statement_.PlanLine("---------------------");
  statement_.PlanLine("");
  const std::string& table = source_->table->tableName;
  const auto indexOrder = [&] {
    if (!orderIndex_) {
      if (live_ && (query_.Context() == TQueryContext::qcSubQuery || query_.setOperation != TSetOperation::soNone)) {
        statement_.PlanLine("Result set will be in physical record order for the table " + table);
      } else if (live_) {
        statement_.PlanLine("Result set will be ordered by the primary index for the table " + table);
      }
      return;
    }
    if (*orderIndex_ == kPrimaryIndexSlot) {
      statement_.PlanLine("Result set will be ordered by the primary index for the table " + table);
    } else {
      const std::string& name = source_->cursor->Table().IndexFile().Descriptor(*orderIndex_).name;
      statement_.PlanLine("Result set will be ordered by the secondary index " + name + " for the table " + table);
    }
  };
  if (live_) {
    statement_.PlanLine("Result set will be live");
    statement_.PlanLine("Result set will consist of one or more rows");
    indexOrder();
    statement_.PlanLine("");
    return;
  }
  statement_.PlanLine("Result set will be canned");
  if (singleGroup_) {
    statement_.PlanLine("Result set will consist of one grouped row");
  } else if (grouped_) {
    statement_.PlanLine("Result set will consist of one or more grouped rows");
    statement_.PlanLine("Result set will be grouped by the following column(s) using a temporary index:");
    for (const std::uint16_t column : groupColumns_) statement_.PlanLine(columns_[column - 1].field.name);
    if (query_.having) {
      statement_.PlanLine("The expression:");
      statement_.PlanLine(query_.havingText);
      statement_.PlanLine("will be applied to each grouped row in the result set after the result set is generated");
    }
  } else if (distinct_) {
    statement_.PlanLine("Result set will consist of one or more distinct rows");
    statement_.PlanLine("Duplicate result set rows will be removed using a temporary index on all of the result set columns");
  } else {
    statement_.PlanLine("Result set will consist of one or more rows");
  }
  if (orderIndex_) {
    indexOrder();
  } else if (!orderColumns_.empty()) {
    statement_.PlanLine(std::string("Result set will be ordered by the following column(s) using a ") +
                        (query_.orderByNoCase ? "case-insensitive" : "case-sensitive") + " temporary index:");
    for (std::size_t i = 0; i < orderColumns_.size(); ++i) {
      statement_.PlanLine(columns_[orderColumns_[i] - 1].field.name + " " + (query_.orderBy[i].descending ? "DESC" : "ASC"));
    }
  } else if (grouped_ && !singleGroup_) {
    statement_.PlanLine("Result set will be ordered by the temporary index created for the grouping");
  }
  if (!members_.empty()) {
    statement_.PlanLine(
        "Result set will be merged with another result set by the UNION, INTERSECT, or EXCEPT operations, and any "
        "distinct merging will use a temporary index");
  }
  statement_.PlanLine("");
}

void TSelectQuery::PlanWhere() {
  if (!statement_.PlanWanted() || source_->where == nullptr) return;
  const TFilter& filter = *source_->where;
  statement_.PlanLine("WHERE Clause Execution");
  statement_.PlanLine("----------------------");
  statement_.PlanLine("");
  statement_.PlanLine("The expression:");
  statement_.PlanLine("");
  statement_.PlanLine(WithoutTrailingBlanks(query_.whereText));
  statement_.PlanLine("");
  statement_.PlanLine(std::string(filter.Reordered() ? "has been rewritten and is " : "is ") +
                      std::string(LevelName(filter.Level())));
  if (filter.Level() != TOptimizeLevel::olNone && query_.whereText.find("NOT") != std::string::npos) {
    statement_.PlanLine("NOTE: Using a NOT operator will force an optimized condition to be partially-optimized due to "
                        "the need for an additional record scan to remove deleted records");
  }
  statement_.PlanLine("");
}

void TSelectQuery::PlanFooter(double seconds) {
  if (!statement_.PlanWanted()) return;
  if (query_.Context() != TQueryContext::qcStatement || query_.setOperation != TSetOperation::soNone) {
    statement_.PlanLine(kSingleRule);
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  statement_.PlanLine(kDoubleRule);
  statement_.PlanLine(">>>>> " + std::to_string(rowsAffected_) + " rows affected in " + text + " seconds");
  statement_.PlanLine(kDoubleRule);
}

}  // namespace kura
