#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/expr/expression_evaluator.h"
#include "engine/sql/aggregates.h"
#include "engine/sql/data_query.h"
#include "engine/sql/query_result.h"
#include "engine/sql/result_columns.h"
#include "engine/sql/result_rows.h"
#include "engine/sql/result_table.h"

// The execution of one SELECT over one source table: the check that opens the source and
// types the result, and the runs that fill a result table (canned) or hand out the source's
// own cursor (live). Set members and IN sub-queries have their own objects.
namespace kura {

class TQueryStatement;

class TSelectQuery {
 public:
  // `query` is parsed; `statement` and `query` outlive the object.
  TSelectQuery(TQueryStatement& statement, TDataQuery& query);
  ~TSelectQuery();
  TSelectQuery(const TSelectQuery&) = delete;
  TSelectQuery& operator=(const TSelectQuery&) = delete;

  // Checks the sub-queries and members, then this query: opens the source table, resolves
  // and names the result columns, checks ORDER BY, GROUP BY and HAVING, finds an index for
  // the ordering and decides between a live and a canned result. 11949 on any error, at
  // the offending item.
  void Check();
  // Runs the sub-queries first, then produces this query's rows and merges the members'.
  // A canned result's cursor goes to the caller; a live one stays the source's.
  TQueryResult Run();

  bool Live() const noexcept { return live_; }
  std::int32_t RowsAffected() const noexcept { return rowsAffected_; }
  const std::vector<TColumnPlan>& Columns() const noexcept { return columns_; }
  // Whether the last run's result holds a row whose first column equals `value`.
  bool Contains(const TExpToken& value);

 private:
  // How a table joins the tables before it in the nested loops.
  enum class TLinkKind : std::uint8_t { lkCartesian = 0, lkInner = 1, lkLeftOuter = 2 };

  // The records of a driven table's key ranges: those of recent keys, and the last range
  // read when it did not fit.
  struct TRangeRows {
    std::map<std::vector<std::uint8_t>, std::vector<std::vector<std::uint8_t>>> byKey{};
    std::size_t bytes = 0;
    std::vector<std::vector<std::uint8_t>> scratch{};
  };

  // One source table at run time.
  struct TSource {
    TSourceTable* table = nullptr;
    std::unique_ptr<TDataCursor> cursor{};
    std::vector<std::uint8_t> record{};
    // The current row is the NULL row of a left outer link that found no match.
    bool isNull = false;
    // Conditions on this table alone: its filter, made for each run.
    std::vector<TExpToken*> conditions{};
    TFilter* filter = nullptr;
    // The ON conditions of the left outer join that makes this table the outer one.
    std::vector<TExpToken*> outerConditions{};
    // The table preserved by that join (FROM index); none for an inner table.
    std::optional<std::size_t> preservedBy{};
    // --- The link from the tables before it, set when the run orders the tables.
    TLinkKind link = TLinkKind::lkCartesian;
    std::size_t driver = 0;
    // Comparisons with columns of tables before it; all must hold for a joined row.
    std::vector<TExpToken*> linkConditions{};
    // An equality whose other side is a column of a table before it, served by an index
    // of this table that leads with this side's column: a range for each driving row.
    std::optional<std::uint8_t> rangeIndex{};
    const TExpToken* rangeValue = nullptr;
    TRangeRows rangeRows{};
  };

  // A comparison of columns of two tables (FROM indexes), made a link by the ordering.
  struct TPairCondition {
    TExpToken* node = nullptr;
    std::size_t first = 0;
    std::size_t second = 0;
  };

  // --- Checking (select_check.cpp)
  void OpenSources();
  void OpenSource(TSourceTable& table);
  void ResolveColumns();
  void CheckOrderAndGroups();
  void FindOrderIndex();
  void DecideLive();
  void CheckHaving();
  bool ResolveSourceColumn(TExpToken& column);
  // The source a resolved column of a source table belongs to.
  TSource& SourceOf(const TExpToken& column) const;
  std::size_t SourceIndexOf(const TExpToken& column) const;
  std::uint16_t ResultColumnOf(const TOrderItem& item, bool orderBy);
  TEvaluationHooks EvaluationHooks();
  TSelectQuery& SubQueryFor(const TExpToken& node) const;
  [[noreturn]] void RaiseAt(const std::string& message, std::int32_t line, std::int32_t column) const;

  // --- Joins (join_conditions.cpp, join_order.cpp, join_walk.cpp)
  void DecomposeConditions();
  void TakeConjunct(std::unique_ptr<TExpToken> conjunct);
  struct TWalk;
  // Filters the sources for this run (their conditions with the parameters' values).
  void FilterSources();
  // Orders the tables for the nested loops (cheapest plan first unless told not to) and
  // links each to the tables before it.
  void OrderSources();
  double PlanCost(const std::vector<std::size_t>& order) const;
  bool AllTablesLinked() const;
  std::optional<std::uint8_t> RangeIndexFor(const TSource& source, const TExpToken& condition,
                                            const TExpToken** value) const;
  // Sets the links of the tables in `order_` (no cursor changes).
  void LinkSources();
  // Calls `visit` for every candidate row (the sources' records current) in the driver's
  // order until it answers false; false when progress asked to abort.
  bool EnumerateCandidates(const std::function<bool()>& visit);
  bool Walk(std::size_t level, TWalk& walk);
  // The records of the source's key range for the current driving row (none for a NULL
  // value); valid until the next call for the source.
  const std::vector<std::vector<std::uint8_t>>& RangeRows(TSource& source);
  bool LinkHolds(TExpToken& condition);
  std::string ConditionText(const std::vector<TExpToken*>& conditions) const;

  // --- Running (select_run.cpp)
  TQueryResult RunLive();
  TQueryResult RunCanned();
  void ResetSource();
  TResultTableShape Shape() const;
  TDataDirectory& ResultDirectory() const;
  void ProduceRows(TDataCursor& result);
  bool ProduceFastAggregate(TDataCursor& result);
  // Whether rows must carry their record hash: a "Distinct" index reads it, or the table is kept.
  bool HashesRows() const;
  // Whether the driver is read in physical order, its rows sorted into its own order after.
  bool ReadsPhysically(bool stopsEarly, bool keepsBest) const;
  // Produces the rows; false (nothing written) when rows read in physical order outgrew a
  // batch and must be read again in index order.
  bool ProduceRowsOnce(TDataCursor& result, bool physicalAllowed);
  bool ReportProgress(std::int64_t done, std::int64_t total, std::int32_t& reported);
  // Looks up once per run the result field and source field of every column.
  void FindColumnFields();
  void BuildRow(TPendingRow& row);
  std::vector<TResultColumn> PublishedColumns() const;

  // --- Finishing (select_finish.cpp)
  void FinishGroups(TDataCursor& result, std::vector<TGroupRow>& groups, const TTableIndex* reading);
  bool PassesHaving(const TPendingRow& row);
  void TrimToTop(TDataCursor& result);

  // --- Set operations (set_merge.cpp)
  void MergeMembers(TDataCursor& result);
  void MergeMember(TDataCursor& result, TSelectQuery& member);

  // --- Plans (select_plan.cpp)
  void PlanHeader();
  void PlanTables();
  void PlanResult();
  void PlanWhere();
  void PlanJoins(const std::vector<std::size_t>& declared);
  void PlanFooter(double seconds);

  TQueryStatement& statement_;
  TDataQuery& query_;
  std::vector<std::unique_ptr<TSelectQuery>> members_;
  std::vector<std::unique_ptr<TSelectQuery>> subQueries_;
  // In FROM order; `order_` holds their FROM indexes in nested-loop order.
  std::vector<std::unique_ptr<TSource>> sources_;
  std::vector<std::size_t> order_;
  // The conjuncts taken out of WHERE and ON, which the sources' lists point into.
  std::vector<std::unique_ptr<TExpToken>> conjuncts_;
  std::vector<TPairCondition> pairConditions_;
  std::vector<TExpToken*> scanConditions_;
  std::vector<TColumnPlan> columns_;
  std::vector<TFieldDescriptor> hiddenFields_;
  std::vector<TAggregateTerm> aggregates_;
  std::unique_ptr<TExpressionEvaluator> evaluator_;
  // The finished result row HAVING reads.
  std::span<const std::uint8_t> row_;
  const TRecordFields* resultFields_ = nullptr;
  struct TColumnFields {
    const TFieldDescriptor* result = nullptr;
    const TFieldDescriptor* source = nullptr;
  };
  std::vector<TColumnFields> columnFields_;
  bool readsResultRow_ = false;

  // ORDER BY and GROUP BY as result column numbers (1-based).
  std::vector<std::uint16_t> orderColumns_;
  std::vector<std::uint16_t> groupColumns_;
  std::optional<std::uint8_t> orderIndex_;
  bool orderByComputed_ = false;
  bool singleGroup_ = false;
  bool grouped_ = false;
  bool distinct_ = false;
  bool live_ = false;
  bool hasAggregateExpressions_ = false;
  bool hasBlobColumns_ = false;
  std::int32_t rowsAffected_ = 0;
  // The last run's result: a sub-query answers Contains from it.
  TQueryResult result_;
  std::optional<std::vector<std::unique_ptr<TExpToken>>> subQueryValues_;
};

}  // namespace kura
