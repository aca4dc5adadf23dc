/*
 * Connects an expression evaluator to one filter table. Columns are read from the record last
 * passed to IsTrue, and memo fields are read through the table. Text searches and custom functions
 * are bound to this context again whenever query hooks are set. The live-record bitmap is built on
 * first request and kept until ForgetLive.
 */
#include "engine/cursor/filter_context.h"

#include "engine/expr/custom_function_call.h"

namespace kura {

TFilterContext::TFilterContext(TFilterTable& table, TEngineErrors& errors, const TCustomFunctions& functions)
    : table_(table), functions_(functions), evaluator_(errors) {
  evaluator_.SetLocale(table.Fields().LocaleId());
  // The lambdas capture `this`, which is why the context cannot be copied.
  readMemo_ = [this](std::uint16_t field, std::span<const std::uint8_t> record) {
    return table_.ReadMemo(field, record);
  };
  evaluator_.SetRowSource([this](TExpToken& column) { LoadRecordColumn(table_.Fields(), row_, column, readMemo_); });
  textSearch_.localeId = table.Fields().LocaleId();
  // Installs the table's text-search and custom-function hooks from the start, before any caller
  // sets hooks.
  SetQueryHooks({});
}

void TFilterContext::SetQueryHooks(TEvaluationHooks hooks) {
  // These two hooks override whatever the caller passed.
  hooks.textSearchContext = [this](const TExpToken&) { return &textSearch_; };
  hooks.callCustom = [this](TExpToken& call) { return CallCustomFunction(functions_, call, table_.Fields().TableName()); };
  evaluator_.SetHooks(std::move(hooks));
}

const TRecordsBitmap& TFilterContext::Live() {
  if (!live_) {
    live_.emplace(table_.SlotCount());
    table_.CollectLive(*live_);
  }
  return *live_;
}

bool TFilterContext::IsTrue(TExpToken& root, std::span<const std::uint8_t> record) {
  // The row source reads `row_`, so it must be set before evaluating.
  row_ = record;
  return evaluator_.IsTrue(root);
}

}  // namespace kura
