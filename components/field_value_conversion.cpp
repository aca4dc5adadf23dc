/*
 * Converts between the engine's typed field values and the framework's variants. ToVariant visits
 * each alternative of a field value; ToFieldValue chooses the value's kind from the field
 * descriptor's type and subtype. Dates and times move between the framework's days counted from
 * 1899-12-30 and the engine's day numbers, where 0001-01-01 is day 1, and milliseconds. Blob
 * references have no variant form and blob fields cannot be set this way.
 */
#include "components/field_value_conversion.h"

#include <chrono>
#include <cmath>

#include "engine/storage/formats/field_types.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"
#include "platform/dataset/variant_convert.h"
#include "platform/text/charset.h"

namespace kura {
namespace {

using platform::TDateTime;
using platform::TVariant;

constexpr double kMillisecondsPerDay = 86'400'000.0;
// The engine's day number of the framework's day 0 (1899-12-30).
constexpr std::int32_t kDayNumberOfDayZero =
    (std::chrono::sys_days(std::chrono::year(1899) / 12 / 30) - std::chrono::sys_days(std::chrono::year(1) / 1 / 1))
        .count() +
    1;

}  // namespace

TVariant ToVariant(const TFieldValue& value) {
  struct {
    TVariant operator()(std::monostate) const { return {}; }
    TVariant operator()(bool flag) const { return flag; }
    TVariant operator()(std::int64_t number) const { return number; }
    TVariant operator()(double number) const { return number; }
    // The fixed-point value divided by kScale gives the number as a double.
    TVariant operator()(TBcdValue bcd) const { return static_cast<double>(bcd.scaled) / TBcdValue::kScale; }
    TVariant operator()(TDateValue date) const {
      // Framework day 0 is engine day kDayNumberOfDayZero, so engine day kDayNumberOfDayZero + 1
      // becomes 1.0.
      return TDateTime{static_cast<double>(date.dayNumber - kDayNumberOfDayZero)};
    }
    // Milliseconds since midnight as a fraction of a day: 43,200,000 gives 0.5.
    TVariant operator()(TTimeValue time) const { return TDateTime{time.milliseconds / kMillisecondsPerDay}; }
    TVariant operator()(TTimestampValue stamp) const {
      // Timestamp milliseconds count from the engine's day-number origin, so dividing by a day's
      // milliseconds gives an engine day number, which is then shifted to the framework's day 0.
      return TDateTime{stamp.milliseconds / kMillisecondsPerDay - kDayNumberOfDayZero};
    }
    TVariant operator()(const std::string& text) const { return text; }
    // Wide text reaches the framework as cp932.
    TVariant operator()(const std::u16string& text) const { return platform::FromUtf16(text, platform::kCp932); }
    TVariant operator()(const TBytes& bytes) const { return platform::TByteString(bytes.begin(), bytes.end()); }
    // Blob contents are not loaded here; the variant is empty.
    TVariant operator()(const TBlobRef&) const { return {}; }
  } visitor;
  return std::visit(visitor, value);
}

TFieldValue ToFieldValue(const TFieldDescriptor& field, const TVariant& value) {
  // Null is checked before the type, so every field type, blobs included, can be set to null.
  if (platform::VarIsNull(value)) return std::monostate{};
  switch (field.type) {
    case kTypeString:
      if (field.subtype == kSubtypeWideString) {
        // Wide string fields take the text as cp932 and store UTF-16.
        return platform::ToUtf16(platform::VariantToText(value), platform::kCp932);
      }
      return platform::VariantToText(value);
    case kTypeBoolean:
      return platform::VariantToBoolean(value);
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeWord:
    case kTypeLargeInt:
      return platform::VariantToInteger(value);
    case kTypeFloat:
    case kTypeBcd:
      return platform::VariantToFloat(value);
    case kTypeDate:
      // floor keeps only the day part and also rounds negative values down: -0.25 becomes day -1
      // before the shift.
      return TDateValue{static_cast<std::int32_t>(std::floor(platform::VariantToDateTime(value).value)) +
                        kDayNumberOfDayZero};
    case kTypeTime: {
      const double days = platform::VariantToDateTime(value).value;
      // Keeps the fraction of the day: 2.75 gives 0.75, that is 64,800,000 ms; -0.25 also gives
      // 0.75.
      return TTimeValue{static_cast<std::int32_t>(std::llround((days - std::floor(days)) * kMillisecondsPerDay))};
    }
    case kTypeTimestamp:
      return TTimestampValue{
          std::round((platform::VariantToDateTime(value).value + kDayNumberOfDayZero) * kMillisecondsPerDay)};
    case kTypeBytes:
    case kTypeVarBytes: {
      const platform::TByteString bytes = platform::VariantToBytes(value);
      return TBytes(bytes.begin(), bytes.end());
    }
    default:
      break;
  }
  // Blob fields and any type not listed above raise a field type mismatch that names the field.
  platform::RaiseDatabaseError(platform::kMsgFieldTypeMismatch, field.name);
}

}  // namespace kura
