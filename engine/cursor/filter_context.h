#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/common/engine_errors.h"
#include "engine/cursor/filter_table.h"
#include "engine/cursor/record_columns.h"
#include "engine/storage/keys/custom_functions.h"
#include "engine/expr/expression_evaluator.h"

namespace kura {

// Evaluation of filter expressions over the records of one table: the evaluator whose
// columns read the record under test, and whose text searches split values with the
// default full-text settings in the table's locale.
class TFilterContext {
 public:
  // `table` and `functions` must outlive the context; texts compare in the table's locale.
  TFilterContext(TFilterTable& table, TEngineErrors& errors, const TCustomFunctions& functions);
  TFilterContext(const TFilterContext&) = delete;
  TFilterContext& operator=(const TFilterContext&) = delete;

  TFilterTable& Table() noexcept { return table_; }
  TExpressionEvaluator& Evaluator() noexcept { return evaluator_; }
  // Sub-queries and LASTAUTOINC of the conditions are answered by `hooks`; text searches
  // and custom functions keep the table's context.
  void SetQueryHooks(TEvaluationHooks hooks);
  // Evaluates a checked Boolean tree with `record` as the row: true only for a true value.
  bool IsTrue(TExpToken& root, std::span<const std::uint8_t> record);
  // The records the table holds, read once until ForgetLive: what complements and
  // constant conditions keep, since candidate sets may include the slots of deleted records.
  const TRecordsBitmap& Live();
  void ForgetLive() noexcept { live_.reset(); }

 private:
  TFilterTable& table_;
  const TCustomFunctions& functions_;
  TExpressionEvaluator evaluator_;
  TMemoReader readMemo_;
  TTextSearchContext textSearch_;
  std::span<const std::uint8_t> row_;
  std::optional<TRecordsBitmap> live_;
};

}  // namespace kura
