#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/keys/field_value.h"
#include "engine/storage/keys/field_values.h"

namespace kura {

// The rules of a table's fields (required flags, minimum and maximum texts), read once
// when a cursor opens, that every record written must keep.
class TRecordConstraints {
 public:
  // `fields` and `errors` must outlive the object.
  TRecordConstraints(const TRecordFields& fields, TEngineErrors& errors);

  bool Empty() const noexcept { return rules_.empty(); }
  // Checks the fields in field order; the first that breaks a rule raises, naming it: 9732
  // when it is required and null; 9730 when it is below its minimum (a null string counts
  // as the empty text there); 9731 when it is above its maximum. Strings compare by the
  // table's collation. A minimum or maximum text the field's type does not read raises
  // 10006. BLOB fields have only the required rule.
  void Check(std::span<const std::uint8_t> record) const;

 private:
  struct TRule {
    std::uint16_t field = 0;
    bool required = false;
    bool text = false;
    std::optional<TFieldValue> minimum{};
    std::optional<TFieldValue> maximum{};
    // A minimum or maximum text could not be read.
    bool unreadable = false;
  };

  [[noreturn]] void Raise(std::uint16_t code, const TRule& rule) const;

  const TRecordFields& fields_;
  TEngineErrors& errors_;
  std::vector<TRule> rules_;
};

}  // namespace kura
