/*
 * Reads the default text of each field that is neither computed nor a BLOB into a list of entries.
 * Each entry holds either a parsed constant or a marker for a value made at write time. Apply
 * reads the clock once and then sets every entry through SetField. An unreadable text is kept as
 * an entry and raises only when Apply reaches it.
 */
#include "engine/cursor/record_defaults.h"

#include <string_view>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/field_constant_values.h"
#include "engine/common/guid_text.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

constexpr std::string_view kCurrentDate = "CURRENT_DATE";
constexpr std::string_view kCurrentTime = "CURRENT_TIME";
constexpr std::string_view kCurrentTimestamp = "CURRENT_TIMESTAMP";
constexpr std::string_view kCurrentGuid = "CURRENT_GUID";

// The local date and time, read once per record so that its defaults agree.
struct TMoment {
  std::int32_t dayNumber = 0;
  std::int32_t milliseconds = 0;
};

TMoment CurrentMoment() {
  const std::optional<TCivilDateTime> now = CivilDateTimeOf(CurrentLocalDateTime());
  // When the clock cannot be read as a civil date and time, date and time defaults get day 0 and
  // millisecond 0. A date or time part that does not convert is 0 on its own.
  if (!now) return {};
  return {.dayNumber = DayNumberOf(now->date).value_or(0), .milliseconds = MillisecondsOf(now->time).value_or(0)};
}

double TimestampOf(std::int32_t dayNumber, std::int32_t milliseconds) {
  // A timestamp counts milliseconds from day 0. For example, day 3 at 1500 ms gives 3 ×
  // kMillisecondsPerDay + 1500.
  return static_cast<double>(dayNumber) * kMillisecondsPerDay + milliseconds;
}

}  // namespace

TRecordDefaults::TRecordDefaults(const TRecordFields& fields, TEngineErrors& errors)
    : fields_(fields), errors_(errors) {
  for (const TFieldDescriptor& field : fields.Fields()) {
    if (field.defaultValue.empty() || field.computed || IsBlobType(field.type)) continue;
    const std::string_view text = field.defaultValue;
    TDefault entry{.field = field.number};
    // The keywords must match exactly and are honoured only in fields of a fitting type. Elsewhere
    // the text is tried as a constant, so "CURRENT_TIME" in a Date field is parsed as a constant
    // and, if that fails, marked unreadable.
    if (field.type == kTypeString && text == kCurrentGuid) {
      entry.source = TSource::dsNewGuid;
    } else if ((field.type == kTypeDate || field.type == kTypeTimestamp) && text == kCurrentDate) {
      entry.source = TSource::dsCurrentDate;
    } else if ((field.type == kTypeTime || field.type == kTypeTimestamp) && text == kCurrentTime) {
      entry.source = TSource::dsCurrentTime;
    } else if (field.type == kTypeTimestamp && text == kCurrentTimestamp) {
      entry.source = TSource::dsCurrentTimestamp;
    } else if (std::optional<TFieldValue> value = ConstantValue(field, text)) {
      entry.value = std::move(*value);
    } else {
      entry.source = TSource::dsUnreadable;
    }
    defaults_.push_back(std::move(entry));
  }
}

void TRecordDefaults::Apply(std::span<std::uint8_t> record) const {
  // With no defaults, the clock is not read.
  if (defaults_.empty()) return;
  const TMoment now = CurrentMoment();
  for (const TDefault& entry : defaults_) {
    fields_.SetField(entry.field, record, ValueOf(entry, now.dayNumber, now.milliseconds));
  }
}

TFieldValue TRecordDefaults::ValueOf(const TDefault& entry, std::int32_t dayNumber, std::int32_t milliseconds) const {
  const TFieldDescriptor& field = fields_.Field(entry.field);
  const bool timestamp = field.type == kTypeTimestamp;
  switch (entry.source) {
    case TSource::dsConstant:
      return entry.value;
    case TSource::dsCurrentDate:
      // In a timestamp field, CURRENT_DATE gives midnight of the current day, and CURRENT_TIME
      // gives the current time on day 0.
      if (timestamp) return TTimestampValue{TimestampOf(dayNumber, 0)};
      return TDateValue{dayNumber};
    case TSource::dsCurrentTime:
      if (timestamp) return TTimestampValue{TimestampOf(0, milliseconds)};
      return TTimeValue{milliseconds};
    case TSource::dsCurrentTimestamp:
      return TTimestampValue{TimestampOf(dayNumber, milliseconds)};
    case TSource::dsNewGuid: {
      const std::string guid = NewGuidText();
      // For a wide string field, each char of the GUID text becomes one UTF-16 unit.
      if (field.subtype == kSubtypeWideString) return std::u16string(guid.begin(), guid.end());
      return guid;
    }
    case TSource::dsUnreadable:
      break;
  }
  // Only dsUnreadable entries reach this line.
  errors_.RaiseEngineError(kErrInvalidFieldConstraint, {.table = fields_.TableName(), .field = field.name});
}

}  // namespace kura
