/*
 * Implements one cursor filter built on either an expression or a caller's callback. An expression
 * filter is planned by TFilterPlan and narrowed in bulk over a candidate bitmap; a callback filter
 * is applied record by record. Plan must run before Evaluate so the plan's labels exist. Evaluate
 * fills result_, and Note then keeps that result current one record at a time.
 */
#include "engine/cursor/cursor_filter.h"

#include "engine/cursor/filter_evaluation.h"

namespace kura {

TFilter::TFilter(std::unique_ptr<TExpToken> expression, bool late) : expression_(std::move(expression)), late_(late) {}

TFilter::TFilter(TFilterCallback callback, bool late) : callback_(std::move(callback)), late_(late) {}

void TFilter::Plan(TFilterContext& context, bool estimate) {
  if (!expression_) return;
  plan_.Label(*expression_, context.Table(), context.Evaluator(), estimate);
  // When Reorder moves conditions, the labels of the old tree no longer match, so the expression
  // is labelled again.
  if (plan_.Reorder(expression_)) {
    reordered_ = true;
    plan_.Label(*expression_, context.Table(), context.Evaluator(), estimate);
  }
}

TOptimizeLevel TFilter::Level() const {
  return expression_ ? plan_.Of(*expression_).level : TOptimizeLevel::olNone;
}

void TFilter::Evaluate(TFilterContext& context, const TRecordsBitmap& candidates) {
  result_.Assign(candidates);
  if (expression_) {
    NarrowByFilter(context, plan_, *expression_, result_);
  } else {
    NarrowByRecords(context, result_, callback_);
  }
}

bool TFilter::Passes(TFilterContext& context, std::span<const std::uint8_t> record, std::uint32_t recordNumber) {
  return expression_ ? context.IsTrue(*expression_, record) : callback_(record, recordNumber);
}

void TFilter::Note(TFilterContext& context, std::uint32_t recordNumber, std::span<const std::uint8_t> record) {
  const auto number = static_cast<std::int32_t>(recordNumber);
  if (number > result_.Size()) result_.SetSize(number);
  // An empty record stands for a deleted one, so it is excluded without calling the test.
  if (!record.empty() && Passes(context, record, recordNumber)) {
    result_.Include(number);
  } else {
    result_.Exclude(number);
  }
}

}  // namespace kura
