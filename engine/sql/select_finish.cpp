// Finishing a grouped SELECT: every group's aggregates and aggregate expressions, the
// running sums in result order and HAVING; and TOP over a finished result.
#include <algorithm>

#include "engine/cursor/record_columns.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/select_query.h"

namespace kura {

// Turns each group's accumulators into finished values in that group's row and evaluates any
// aggregate expressions against the finished values. It then visits the rows in result order,
// fills running sums and inserts every row that passes HAVING. `groups` is left empty.
void TSelectQuery::FinishGroups(TDataCursor& result, std::vector<TGroupRow>& groups, const TTableIndex* reading) {
  std::vector<TPendingRow> rows;
  rows.reserve(groups.size());
  TExpToken finished;
  for (TGroupRow& group : groups) {
    // A single group over no rows still gives its row: COUNT 0, the rest NULL.
    if (group.accumulators.empty()) {
      // The image is zero-filled to the full record size, and the accumulators are sized to the
      // aggregate count so every `column.aggregate` index read below exists.
      group.row.image.assign(resultFields_->RecordSize(), 0);
      group.accumulators.resize(aggregates_.size());
    }
    for (const TColumnPlan& column : columns_) {
      if (column.aggregate < 0) continue;
      const TAccumulator& accumulator = group.accumulators[column.aggregate];
      FinishAggregate(aggregates_[column.aggregate], accumulator, finished);
      StoreNodeValue(resultFields_->Field(column.field.number), finished, group.row);
      // Field number 0 means the column has no hidden field; otherwise the raw count and float sum
      // are stored next to the finished value.
      if (column.hiddenCount != 0) StoreIntegerValue(resultFields_->Field(column.hiddenCount), accumulator.count, group.row);
      if (column.hiddenSum != 0) StoreFloatValue(resultFields_->Field(column.hiddenSum), accumulator.floatSum, group.row);
    }
    if (hasAggregateExpressions_) {
      for (std::size_t i = 0; i < aggregates_.size(); ++i) {
        // The finished value is written into the placeholder node so the column expressions
        // evaluated below read it in place of the aggregate call.
        if (aggregates_[i].placeholder != nullptr) FinishAggregate(aggregates_[i], group.accumulators[i], *aggregates_[i].placeholder);
      }
      // Columns outside the aggregates read the group's first candidate row.
      for (std::size_t i = 0; i < group.sources.size(); ++i) {
        // A source with no stored candidate record for the group is marked NULL, so its columns
        // evaluate as NULL, not as a stale record.
        sources_[i]->isNull = group.sources[i].empty();
        if (!group.sources[i].empty()) sources_[i]->record = group.sources[i];
      }
      for (const TColumnPlan& column : columns_) {
        if (!column.aggregateExpression) continue;
        evaluator_->Evaluate(*column.expression);
        StoreNodeValue(resultFields_->Field(column.field.number), *column.expression, group.row);
      }
    }
    rows.push_back(std::move(group.row));
  }
  // The rows have been moved out, so the groups are dropped, and every source's NULL mark is
  // cleared so later reads see real records.
  groups.clear();
  for (const auto& source : sources_) source->isNull = false;

  // `order` holds positions into `rows`, sorted by the result's key (as many columns as the
  // primary key has) and by the `reading` index.
  const std::vector<std::size_t> order = SortedPositions(rows, TRowOrder(result, Shape().primaryKey.size(), reading));
  // Running sums add up the rows before each one, in result order.
  for (const TColumnPlan& column : columns_) {
    if (column.aggregate < 0 || aggregates_[column.aggregate].kind != TAggregateKind::akRunSum) continue;
    const TFieldDescriptor& field = resultFields_->Field(column.field.number);
    TExpToken total;
    // The total takes the type of the aggregate call node, so the sum is stored in the result
    // field's type.
    total.TakeTypeOf(*aggregates_[column.aggregate].call);
    TExpToken value;
    value.columnName = field.name;
    ResolveRecordColumn(*resultFields_, value);
    // Each row's own value is added before the total is stored, so values 2, 3 and 5 in result
    // order become 2, 5 and 10.
    for (const std::size_t index : order) {
      // The column's value is read back from the row image before that row is overwritten with the
      // running total.
      LoadRecordColumn(*resultFields_, rows[index].image, value, {});
      AddRunningTotal(total, value);
      StoreNodeValue(field, total, rows[index]);
    }
  }
  // Rows are inserted in the sorted order; a row that fails HAVING is dropped and never reaches
  // the result.
  for (const std::size_t index : order) {
    if (PassesHaving(rows[index])) InsertRow(result, rows[index], HashesRows());
  }
}

bool TSelectQuery::PassesHaving(const TPendingRow& row) {
  if (!query_.having) return true;
  // The HAVING evaluation reads the finished row through `row_`; the flag is set only for the
  // length of this call.
  row_ = row.image;
  readsResultRow_ = true;
  const bool passes = evaluator_->IsTrue(*query_.having);
  readsResultRow_ = false;
  return passes;
}

void TSelectQuery::TrimToTop(TDataCursor& result) {
  // Deletes the last record until at most `top` remain, so a result of 10 records with TOP 3 loses
  // 7.
  const auto top = static_cast<std::int32_t>(query_.top);
  for (std::int32_t count = result.RecordCount(); count > top; --count) {
    result.Last();
    result.DeleteRecord();
  }
}

}  // namespace kura
