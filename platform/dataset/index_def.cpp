/*
 * Keeps a dataset's index definitions and picks one by name or by the fields it sorts on. The
 * TIndexDef setters keep the field list, the descending fields and the option bits in step, so the
 * order in which TIndexDefs::Add calls them matters. FindIndexForFields splits ';'-separated lists
 * with SplitFieldNames and compares them name by name, first for an exact list and then for a
 * leading part.
 */
#include "platform/dataset/index_def.h"

#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"
#include "platform/text/name_compare.h"

namespace kura::platform {
namespace {

// Whether the field list `fields` begins with the names of `wanted` (compared without
// regard to case), ending there or followed by more names.
bool BeginsWithFields(std::string_view fields, std::string_view wanted, bool whole) {
  const std::vector<std::string> have = SplitFieldNames(fields);
  const std::vector<std::string> want = SplitFieldNames(wanted);
  // An empty wanted list never matches, so an empty request finds no index; with whole, "Name"
  // does not match "Name;City", and without it, it does.
  if (want.empty() || have.size() < want.size() || (whole && have.size() != want.size())) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!SameNameIgnoringCase(have[i], want[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitFieldNames(std::string_view fields) {
  std::vector<std::string> names;
  while (!fields.empty()) {
    const std::size_t end = fields.find(';');
    std::string_view name = fields.substr(0, end);
    const std::size_t first = name.find_first_not_of(' ');
    // Only spaces are trimmed: " Name " gives "Name", but a tab stays part of the name.
    if (first != std::string_view::npos) names.emplace_back(name.substr(first, name.find_last_not_of(' ') - first + 1));
    if (end == std::string_view::npos) break;
    // A trailing ';' leaves an empty view, which ends the loop without adding a name.
    fields.remove_prefix(end + 1);
  }
  return names;
}

std::string TIndexDef::DisplayName() const {
  if (name_.empty() && (options_ & ixPrimary) != 0) return std::string(kPrimaryIndexDisplayName);
  return name_;
}

std::string TIndexDef::Fields() const { return (options_ & ixExpression) != 0 ? std::string() : fields_; }

void TIndexDef::SetFields(std::string_view fields) {
  fields_ = fields;
  options_ &= static_cast<std::uint8_t>(~ixExpression);
}

void TIndexDef::SetDescFields(std::string_view fields) {
  descFields_ = fields;
  if (!descFields_.empty()) options_ |= ixDescending;
}

void TIndexDef::SetOptions(std::uint8_t options) {
  options_ = options;
  if ((options_ & ixDescending) != 0 && descFields_.empty()) descFields_ = fields_;
}

TIndexDef& TIndexDefs::Add(std::string_view name, std::string_view fields, std::uint8_t options,
                           std::string_view descFields) {
  // The duplicate check ignores case, so "BYNAME" is refused when "ByName" exists.
  if (IndexOf(name) >= 0) RaiseDatabaseError(kMsgDuplicateIndexName, name);
  std::unique_ptr<TIndexDef> def = NewIndexDef();
  def->SetName(name);
  def->SetFields(fields);
  def->SetDescFields(descFields);
  // SetOptions replaces the whole option set, so OR-ing in the current options keeps the
  // ixDescending that SetDescFields may just have added; SetFields has already cleared
  // ixExpression, which options can set again.
  def->SetOptions(options | def->Options());
  items_.push_back(std::move(def));
  return *items_.back();
}

int TIndexDefs::IndexOf(std::string_view name) const noexcept {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (SameNameIgnoringCase(items_[i]->Name(), name)) return static_cast<int>(i);
  }
  return -1;
}

TIndexDef& TIndexDefs::FindIndexForFields(std::string_view fields, bool caseInsensitive) const {
  const auto fits = [&](const TIndexDef& def) {
    if ((def.Options() & (ixDescending | ixExpression)) != 0) return false;
    return !caseInsensitive || (def.Options() & ixCaseInsensitive) != 0;
  };
  // Every definition is tried for an exact field list before any prefix match, so a later exact
  // index beats an earlier, longer one.
  for (const bool whole : {true, false}) {
    for (const auto& def : items_) {
      if (fits(*def) && BeginsWithFields(def->Fields(), fields, whole)) return *def;
    }
  }
  RaiseDatabaseError(kMsgNoIndexForFields, fields);
}

}  // namespace kura::platform
