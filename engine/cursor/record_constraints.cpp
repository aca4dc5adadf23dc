/*
 * Turns the required flags and the minimum and maximum texts of a table's fields into a list of
 * rules, once, and then checks record images against that list. Bound texts are parsed in the
 * constructor. A text that cannot be parsed is only flagged there, and it raises later, when a
 * record is checked.
 */
#include "engine/cursor/record_constraints.h"

#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/field_constant_values.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// The empty text of a string field, which a null string is read as against its minimum.
TFieldValue EmptyText(const TFieldDescriptor& field) {
  if (field.subtype == kSubtypeWideString) return std::u16string();
  return std::string();
}

}  // namespace

TRecordConstraints::TRecordConstraints(const TRecordFields& fields, TEngineErrors& errors)
    : fields_(fields), errors_(errors) {
  for (const TFieldDescriptor& field : fields.Fields()) {
    if (field.computed) continue;
    // A BLOB field never gets bounds. If it is also not required, it gets no rule at all.
    const bool bounded = !IsBlobType(field.type) && (!field.minValue.empty() || !field.maxValue.empty());
    if (!field.required && !bounded) continue;
    TRule rule{.field = field.number, .required = field.required, .text = field.type == kTypeString};
    if (bounded) {
      const auto bound = [&](const std::string& text, std::optional<TFieldValue>& value) {
        if (text.empty()) return;
        value = ConstantValue(field, text);
        // An unreadable bound leaves its optional empty and sets the flag. Check then raises 10006
        // for every record, unless 9732 is raised first for a required null.
        if (!value) rule.unreadable = true;
      };
      bound(field.minValue, rule.minimum);
      bound(field.maxValue, rule.maximum);
    }
    rules_.push_back(std::move(rule));
  }
}

void TRecordConstraints::Check(std::span<const std::uint8_t> record) const {
  const std::uint32_t locale = fields_.LocaleId();
  for (const TRule& rule : rules_) {
    const TFieldValue value = fields_.GetField(rule.field, record);
    const bool null = IsNullValue(value);
    if (rule.required && null) Raise(kErrValueRequired, rule);
    if (rule.unreadable) Raise(kErrInvalidFieldConstraint, rule);
    // A null field that is not a string is checked only for being required. A null string still
    // faces the minimum, compared as the empty text: with a minimum of "B", a null City fails with
    // 9730. The maximum test is skipped for it.
    if (null && !rule.text) continue;
    const TFieldValue& compared = null ? EmptyText(fields_.Field(rule.field)) : value;
    if (rule.minimum && CompareFieldValues(compared, *rule.minimum, locale) < 0) Raise(kErrBelowMinimum, rule);
    if (!null && rule.maximum && CompareFieldValues(compared, *rule.maximum, locale) > 0) Raise(kErrAboveMaximum, rule);
  }
}

void TRecordConstraints::Raise(std::uint16_t code, const TRule& rule) const {
  errors_.RaiseEngineError(code, {.table = fields_.TableName(), .field = fields_.Field(rule.field).name});
}

}  // namespace kura
