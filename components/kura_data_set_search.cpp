// Finding records: filters (expression and OnFilterRecord), the Find moves, Locate and
// Lookup.
#include <algorithm>
#include <exception>

#include "components/field_value_conversion.h"
#include "components/kura_data_set.h"
#include "engine/common/component_error_texts.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_descriptor.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/index_def.h"

namespace kura {

using platform::TDataSetState;
using platform::TVariant;

// --- Filters

void TKuraDataSet::SetFilter(std::string_view expression) {
  // Setting the same text again leaves the filters and the position untouched.
  if (expression == filter_) return;
  filter_ = expression;
  // On an inactive or unfiltered dataset the text is only stored; InternalOpen or SetFiltered
  // applies it later.
  if (Active() && filtered_) {
    ReplaceFilters();
    First();
  }
}

void TKuraDataSet::SetFilterOptions(const TKuraFilterOptions& options) {
  // Unlike SetFilter, this rebuilds and moves to the first record even when the options are
  // unchanged.
  filterOptions_ = options;
  if (Active() && filtered_) {
    ReplaceFilters();
    First();
  }
}

void TKuraDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  // The new handler replaces the old one completely, and an active filtered dataset rebuilds with
  // it at once.
  onFilterRecord_ = std::move(handler);
  if (Active() && filtered_) {
    ReplaceFilters();
    First();
  }
}

void TKuraDataSet::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  filtered_ = filtered;
  if (!Active()) return;
  if (filtered_) {
    ReplaceFilters();
  } else {
    RemoveFilters();
  }
  // Both turning filtering on and turning it off return to the first record.
  First();
}

void TKuraDataSet::RemoveFilters() noexcept {
  for (TFilter** filter : {&expressionFilter_, &callbackFilter_}) {
    if (*filter == nullptr) continue;
    try {
      // std::exchange clears the member before the call, so the pointer is empty even when the
      // cursor throws.
      cursor_->RemoveFilter(std::exchange(*filter, nullptr));
    } catch (const std::exception&) {
      // A filter the cursor no longer holds is gone already.
    }
  }
}

void TKuraDataSet::ReplaceFilters() {
  RemoveFilters();
  // An empty expression adds no expression filter, so only OnFilterRecord filters then.
  if (!filter_.empty()) {
    expressionFilter_ = &cursor_->AddFilter(
        filter_, TFilterOptions{.caseInsensitive = filterOptions_.caseInsensitive,
                                .partialCompare = !filterOptions_.noPartialCompare});
    cursor_->ActivateFilter(expressionFilter_);
  }
  if (onFilterRecord_) {
    callbackFilter_ = &cursor_->AddFilter(
        [this](std::span<const std::uint8_t> record, std::uint32_t) { return AcceptsRecord(record); });
    cursor_->ActivateFilter(callbackFilter_);
  }
}

bool TKuraDataSet::AcceptsRecord(std::span<const std::uint8_t> record) {
  // A copy is needed because GetActiveRecBuf serves scratchRecord_ in dsFilter, and that is where
  // the handler's field reads come from.
  scratchRecord_.assign(record.begin(), record.end());
  const TTempState filterState(*this, TDataSetState::dsFilter);
  bool accept = true;
  onFilterRecord_(*this, accept);
  return accept;
}

// --- Find

bool TKuraDataSet::FindRecord(bool restart, bool forward) {
  CheckBrowseMode();
  UpdateCursorPos();
  // Without Filtered, the filters are installed only for this search and removed afterwards on
  // both the normal and the exception path.
  const bool forced = !filtered_;
  if (forced) ReplaceFilters();
  std::uint16_t code = 0;
  try {
    if (restart) {
      // Onto the crack before the first / after the last record.
      forward ? InternalFirst() : InternalLast();
    }
    // With the filters active, a single cursor step skips every record that fails them.
    code = forward ? cursor_->Next() : cursor_->Prior();
  } catch (...) {
    if (forced) RemoveFilters();
    throw;
  }
  if (forced) RemoveFilters();
  if (code != 0) {
    // The cursor went past the end; the dataset's record is still the active one.
    ReturnToActiveRecord();
    return false;
  }
  // The dataset's buffers are read again around the record the cursor found.
  Resync();
  return true;
}

// --- Locate and Lookup

TKuraDataSet::TLocateRequest TKuraDataSet::LocateRequest(std::string_view fieldNames,
                                                         const std::vector<TVariant>& values) const {
  const std::vector<std::string> names = platform::SplitFieldNames(fieldNames);
  if (names.empty()) platform::RaiseDatabaseError(kMsgNoLocateFields);
  // kMaxIndexFieldCount caps the number of fields.
  if (names.size() > kMaxIndexFieldCount) platform::RaiseDatabaseError(kMsgTooManyLocateFields);
  TLocateRequest request;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const platform::TField& field = FieldByName(names[i]);
    const TFieldDescriptor& descriptor = cursor_->Fields().Field(static_cast<std::uint16_t>(field.FieldNo()));
    if (IsBlobType(descriptor.type)) platform::RaiseDatabaseError(kMsgBlobLocateField, field.FieldName());
    request.numbers.push_back(descriptor.number);
    // A field without a matching value gets an empty field value.
    request.values.push_back(i < values.size() ? ToFieldValue(descriptor, values[i]) : TFieldValue{});
  }
  return request;
}

bool TKuraDataSet::Locate(std::string_view fieldNames, const std::vector<TVariant>& values,
                          const TLocateOptions& options) {
  CheckBrowseMode();
  const TLocateRequest request = LocateRequest(fieldNames, values);
  if (!cursor_->Locate(request.numbers, request.values, options.caseInsensitive, options.partialKey)) return false;
  Resync();
  return true;
}

std::vector<TVariant> TKuraDataSet::Lookup(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                                           std::string_view resultFields) {
  CheckBrowseMode();
  const TLocateRequest request = LocateRequest(keyFields, keyValues);
  std::vector<platform::TField*> results;
  for (const std::string& name : platform::SplitFieldNames(resultFields)) results.push_back(&FieldByName(name));
  UpdateCursorPos();
  // Lookup always searches with the default options: case-sensitive, whole values.
  if (!cursor_->Locate(request.numbers, request.values)) return {};
  scratchRecord_.assign(recordSize_, 0);
  std::vector<TVariant> values;
  const std::uint16_t code = cursor_->GetCurrentRecord(scratchRecord_);
  if (code == 0) {
    // dsCalcFields makes GetActiveRecBuf serve scratchRecord_, so AsVariant reads the found
    // record, not the active one.
    const TTempState calcState(*this, TDataSetState::dsCalcFields);
    for (const platform::TField* field : results) values.push_back(field->AsVariant());
  }
  // The dataset's record stays the active one.
  ReturnToActiveRecord();
  return values;
}

}  // namespace kura
