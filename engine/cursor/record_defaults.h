#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/keys/field_value.h"
#include "engine/storage/keys/field_values.h"

namespace kura {

// The default values of a table's fields (descriptor default texts), read once when a
// cursor opens. A new record takes them: constants in the field's type, the current date
// and time for "CURRENT_DATE", "CURRENT_TIME" and "CURRENT_TIMESTAMP", a new GUID text for
// "CURRENT_GUID" in a string field. BLOB fields have no defaults.
class TRecordDefaults {
 public:
  // `fields` and `errors` must outlive the object.
  TRecordDefaults(const TRecordFields& fields, TEngineErrors& errors);

  bool Empty() const noexcept { return defaults_.empty(); }
  // Sets every field that has a default in `record`. A default text that the field's type
  // does not read raises 10006 naming the field.
  void Apply(std::span<std::uint8_t> record) const;

 private:
  enum class TSource : std::uint8_t { dsConstant, dsUnreadable, dsCurrentDate, dsCurrentTime, dsCurrentTimestamp, dsNewGuid };
  struct TDefault {
    std::uint16_t field = 0;
    TSource source = TSource::dsConstant;
    TFieldValue value{};
  };

  // The value a default gives now.
  TFieldValue ValueOf(const TDefault& entry, std::int32_t dayNumber, std::int32_t milliseconds) const;

  const TRecordFields& fields_;
  TEngineErrors& errors_;
  std::vector<TDefault> defaults_;
};

}  // namespace kura
