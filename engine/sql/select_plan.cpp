// The plan text of a SELECT over one table: header, tables, result generation, WHERE
// execution and footer.
#include <algorithm>
#include <cstdio>

#include "engine/sql/query_statement.h"
#include "engine/sql/select_query.h"

namespace kura {
namespace {

// Eighty-character rules: double rules frame a statement's header and footer, single rules frame
// sub-queries and set members.
const std::string kDoubleRule(80, '=');
const std::string kSingleRule(80, '-');

// soNone gives an empty name.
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

// olNone and any value outside the switch fall through to "UN-OPTIMIZED".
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

// Searches the whole tree, left, right and every argument, for a NOT operator at any depth.
bool ContainsNot(const TExpToken& node) {
  if (node.op == TExpOperator::eoNot) return true;
  for (const TExpToken* operand : {node.left.get(), node.right.get()}) {
    if (operand != nullptr && ContainsNot(*operand)) return true;
  }
  return std::ranges::any_of(node.arguments, [](const auto& argument) { return ContainsNot(*argument); });
}

// Strips only trailing spaces, tabs, carriage returns and line feeds; leading blanks stay.
std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

void TSelectQuery::PlanHeader() {
  if (!statement_.PlanWanted()) return;
  // The header kind is tested with sub-query first, so a sub-query gets the sub-query banner even
  // if it has a set operation.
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
  // The query's text without trailing blanks, with a blank line above and below.
  statement_.PlanLine(WithoutTrailingBlanks(query_.text));
  statement_.PlanLine("");
}

void TSelectQuery::PlanTables() {
  if (!statement_.PlanWanted()) return;
  statement_.PlanLine("Tables Involved");
  statement_.PlanLine("---------------");
  statement_.PlanLine("");
  // One line per source in FROM order, for example "customer (c) table opened shared, has 120
  // rows".
  for (const auto& source : sources_) {
    TDataCursor& cursor = *source->cursor;
    statement_.PlanLine(source->table->tableName + " (" + source->table->correlationName + ") table opened " +
                        (cursor.Exclusive() ? "exclusive" : "shared") + ", has " +
                        std::to_string(cursor.TotalRecordCount()) + " rows");
  }
  statement_.PlanLine("");
}

void TSelectQuery::PlanResult() {
  if (!statement_.PlanWanted()) return;
  statement_.PlanLine("Result Set Generation");
  statement_.PlanLine("---------------------");
  statement_.PlanLine("");
  // Every ordering line names only the first source's table.
  const std::string& table = sources_.front()->table->tableName;
  // Without an order index, a live result reports physical order for a sub-query or set member and
  // the primary index otherwise. A canned one reaches this branch only when orderIndex_ is set, so
  // it prints nothing here.
  const auto indexOrder = [&] {
    if (!orderIndex_) {
      if (live_ && (query_.Context() == TQueryContext::qcSubQuery || query_.setOperation != TSetOperation::soNone)) {
        statement_.PlanLine("Result set will be in physical record order for the table " + table);
      } else if (live_) {
        statement_.PlanLine("Result set will be ordered by the primary index for the table " + table);
      }
      return;
    }
    // kPrimaryIndexSlot names the primary index; any other slot is looked up by name in the first
    // source's index file.
    if (*orderIndex_ == kPrimaryIndexSlot) {
      statement_.PlanLine("Result set will be ordered by the primary index for the table " + table);
    } else {
      const std::string& name = sources_.front()->cursor->Table().IndexFile().Descriptor(*orderIndex_).name;
      statement_.PlanLine("Result set will be ordered by the secondary index " + name + " for the table " + table);
    }
  };
  // A live result gets only these lines and returns before the canned-result text below.
  if (live_) {
    statement_.PlanLine("Result set will be live");
    statement_.PlanLine("Result set will consist of one or more rows");
    indexOrder();
    statement_.PlanLine("");
    return;
  }
  statement_.PlanLine("Result set will be canned");
  // These branches exclude one another: a single group, then grouping, then DISTINCT, then plain
  // rows.
  if (singleGroup_) {
    statement_.PlanLine("Result set will consist of one grouped row");
  } else if (grouped_) {
    statement_.PlanLine("Result set will consist of one or more grouped rows");
    statement_.PlanLine("Result set will be grouped by the following column(s) using a temporary index:");
    // groupColumns_ holds 1-based result column numbers, so each is offset by one into columns_.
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
  // The ordering line comes from the order index if there is one, else from the ORDER BY columns'
  // temporary index, else from the grouping index when there are several groups.
  if (orderIndex_) {
    indexOrder();
  } else if (!orderColumns_.empty()) {
    statement_.PlanLine(std::string("Result set will be ordered by the following column(s) using a ") +
                        (query_.orderByNoCase ? "case-insensitive" : "case-sensitive") + " temporary index:");
    for (std::size_t i = 0; i < orderColumns_.size(); ++i) {
      // orderColumns_[i] and query_.orderBy[i] describe the same item, so the direction comes from
      // the parsed item.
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
  if (!statement_.PlanWanted()) return;
  // The whole section is omitted when no source has a filter.
  const bool any = std::ranges::any_of(sources_, [](const auto& source) { return source->filter != nullptr; });
  if (!any) return;
  statement_.PlanLine("WHERE Clause Execution");
  statement_.PlanLine("----------------------");
  statement_.PlanLine("");
  for (const auto& source : sources_) {
    if (source->filter == nullptr) continue;
    const TFilter& filter = *source->filter;
    statement_.PlanLine("The expression:");
    statement_.PlanLine("");
    statement_.PlanLine(ConditionText(source->conditions));
    statement_.PlanLine("");
    // For example, a rewritten filter at full level prints "has been rewritten and is OPTIMIZED".
    std::string verdict = std::string(filter.Reordered() ? "has been rewritten and is " : "is ") +
                          std::string(LevelName(filter.Level()));
    if (query_.joinOptimizeCosts) {
      // The estimated cost of the filter's root expression is cut to a whole number before
      // printing.
      verdict += " and is estimated to cost " + std::to_string(static_cast<std::int64_t>(filter.Plan().Of(*filter.Expression()).estimatedCost)) +
                 " bytes per candidate row";
    }
    statement_.PlanLine(verdict);
    // The NOT note is printed only for full or partial filters, since an unoptimized one has
    // nothing to lose.
    if (filter.Level() != TOptimizeLevel::olNone && ContainsNot(*filter.Expression())) {
      statement_.PlanLine("");
      statement_.PlanLine("NOTE: Using a NOT operator will force an optimized condition to be partially-optimized due "
                          "to the need for an additional record scan to remove deleted records");
    }
    statement_.PlanLine("");
  }
}

// `declared` is the FROM order. LinkSources sets links from order_, so order_ is swapped to the
// declared order to print its links and then restored. The second LinkSources call puts the chosen
// links back for the run.
void TSelectQuery::PlanJoins(const std::vector<std::size_t>& declared) {
  if (!statement_.PlanWanted()) return;
  const auto name = [this](std::size_t table) {
    const TSourceTable& source = *sources_[table]->table;
    return source.tableName + " table (" + source.correlationName + ")";
  };
  const auto writeOrder = [&] {
    statement_.PlanLine("The driver table is the " + name(order_.front()));
    statement_.PlanLine("");
    for (std::size_t level = 1; level < order_.size(); ++level) {
      const TSource& source = *sources_[order_[level]];
      // `driver` is the FROM index of the table this one is joined to.
      const std::string joined = "The " + name(order_[level]) + " is joined to the " + name(source.driver);
      // A cartesian link prints no conditions; inner and left outer links print their link
      // conditions.
      if (source.link == TLinkKind::lkCartesian) {
        statement_.PlanLine(joined + " with a CARTESIAN JOIN");
      } else {
        statement_.PlanLine(joined + " with the " +
                            (source.link == TLinkKind::lkInner ? "INNER JOIN" : "LEFT OUTER JOIN") + " expression:");
        statement_.PlanLine("");
        statement_.PlanLine(ConditionText(source.linkConditions));
      }
      statement_.PlanLine("");
    }
  };
  if (sources_.size() > 1) {
    statement_.PlanLine("Join Ordering");
    statement_.PlanLine("-------------");
    statement_.PlanLine("");
    const std::vector<std::size_t> chosen = order_;
    order_ = declared;
    LinkSources();
    writeOrder();
    order_ = chosen;
    LinkSources();
    if (query_.noJoinOptimize) {
      statement_.PlanLine("The joins have not been attempted to be optimized due to the inclusion of the "
                          "NOJOINOPTIMIZE clause");
      statement_.PlanLine("");
    } else {
      statement_.PlanLine("Optimizer will attempt to re-order the joins to a more optimal order");
      statement_.PlanLine("Use the NOJOINOPTIMIZE clause at the end of the SQL statement to force the optimizer to "
                          "leave the joins in their declared order");
      statement_.PlanLine("");
      statement_.PlanLine("Optimized Join Ordering");
      statement_.PlanLine("-----------------------");
      statement_.PlanLine("");
      // When the optimizer kept the declared order, a note replaces a repeat of the same listing.
      if (order_ == declared) {
        statement_.PlanLine("The joins are already in optimal order and cannot be optimized any further");
        statement_.PlanLine("");
      } else {
        writeOrder();
      }
    }
  }
  if (!scanConditions_.empty()) {
    statement_.PlanLine("Scan Expression Execution");
    statement_.PlanLine("-------------------------");
    statement_.PlanLine("");
    statement_.PlanLine("The expression:");
    statement_.PlanLine("");
    statement_.PlanLine(ConditionText(scanConditions_));
    statement_.PlanLine("");
    statement_.PlanLine("is UN-OPTIMIZED and will be applied to each candidate row in the result set as the result "
                        "set is generated");
    statement_.PlanLine("");
  }
  // The join execution section, like join ordering, appears only when there is more than one
  // table.
  if (sources_.size() > 1) {
    statement_.PlanLine("Join Execution");
    statement_.PlanLine("--------------");
    statement_.PlanLine("");
    if (query_.joinOptimizeCosts) {
      statement_.PlanLine("Costs ARE being taken into account when executing this join");
      statement_.PlanLine("Remove the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the optimizer "
                          "to stop considering costs when optimizing this join");
    } else {
      statement_.PlanLine("Costs ARE NOT being taken into account when executing this join");
      statement_.PlanLine("Use the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the optimizer to "
                          "consider costs when optimizing this join");
    }
    statement_.PlanLine("");
  }
}

// Joins the conditions' source texts with " AND " and strips trailing blanks; an empty list gives
// an empty string.
std::string TSelectQuery::ConditionText(const std::vector<TExpToken*>& conditions) const {
  std::string text;
  for (const TExpToken* condition : conditions) {
    if (!text.empty()) text += " AND ";
    text += statement_.SourceText(*condition);
  }
  return WithoutTrailingBlanks(text);
}

void TSelectQuery::PlanFooter(double seconds) {
  if (!statement_.PlanWanted()) return;
  // Sub-queries and set members end with a single rule and no row count.
  if (query_.Context() != TQueryContext::qcStatement || query_.setOperation != TSetOperation::soNone) {
    statement_.PlanLine(kSingleRule);
    return;
  }
  char text[32];
  // The elapsed time is printed to three decimals, so 0.0456 seconds prints as "0.046".
  std::snprintf(text, sizeof text, "%.3f", seconds);
  statement_.PlanLine(kDoubleRule);
  statement_.PlanLine(">>>>> " + std::to_string(rowsAffected_) + " rows affected in " + text + " seconds");
  statement_.PlanLine(kDoubleRule);
}

}  // namespace kura
