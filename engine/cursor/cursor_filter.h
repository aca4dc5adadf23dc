#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/common/records_bitmap.h"
#include "engine/cursor/filter_context.h"
#include "engine/cursor/filter_plan.h"

namespace kura {

// A caller's record test: the record image and its record number; true keeps the record.
using TFilterCallback = std::function<bool(std::span<const std::uint8_t> record, std::uint32_t recordNumber)>;

// How the texts of a filter expression compare.
struct TFilterOptions {
  bool caseInsensitive = false;
  // A text constant ending in "*" compared with = or <> matches by its beginning.
  bool partialCompare = true;
};

// One filter of a cursor: a checked expression (with the optimiser's plan) or a callback,
// and the records that passed it when it was last evaluated.
class TFilter {
 public:
  // `expression` is checked and rewritten already.
  TFilter(std::unique_ptr<TExpToken> expression, bool late);
  TFilter(TFilterCallback callback, bool late);

  // Labels the expression, reorders its AND chains and labels it again when they moved.
  void Plan(TFilterContext& context, bool estimate);

  bool Active() const noexcept { return active_; }
  void SetActive(bool active) noexcept { active_ = active; }
  bool Late() const noexcept { return late_; }
  bool Reordered() const noexcept { return reordered_; }
  // Callback filters read every record.
  TOptimizeLevel Level() const;
  // Null for a callback filter.
  const TExpToken* Expression() const noexcept { return expression_.get(); }
  const TFilterPlan& Plan() const noexcept { return plan_; }

  // The records of `candidates` that pass: Result() afterwards. Conditions that an index
  // answers read no record; others read the candidates that are left when they come.
  void Evaluate(TFilterContext& context, const TRecordsBitmap& candidates);
  const TRecordsBitmap& Result() const noexcept { return result_; }
  // Keeps the result current for one record after a change (`record` empty: deleted).
  void Note(TFilterContext& context, std::uint32_t recordNumber, std::span<const std::uint8_t> record);
  // Whether `record` passes now.
  bool Passes(TFilterContext& context, std::span<const std::uint8_t> record, std::uint32_t recordNumber);

 private:
  std::unique_ptr<TExpToken> expression_;
  TFilterCallback callback_;
  TFilterPlan plan_;
  TRecordsBitmap result_;
  bool late_ = false;
  bool active_ = false;
  bool reordered_ = false;
};

}  // namespace kura
