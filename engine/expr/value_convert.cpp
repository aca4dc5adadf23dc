/*
 * Converts a stored field value from one type to another and returns nullopt on success or an
 * error message. Convert groups both types into value kinds and refuses any pair that Converts
 * does not allow. For a same-kind pair whose bytes keep their meaning, it copies the bytes.
 * Otherwise it reads the source into text, a TMoment or a TNumber, and writes that form into the
 * target through ConvertText, ConvertMoment or ConvertNumber. Formatted text is built in a fixed
 * TTextBuffer, and DateText, TimeText and TimestampText expose the same date and time formatting.
 */
#include "engine/expr/value_convert.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/common/byte_codec.h"
#include "engine/common/cp932_cut.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/temporal_text.h"
#include "engine/storage/keys/bcd_value.h"

namespace kura {
namespace {

constexpr std::int32_t kMillisecondsPerSecond = 1000;
constexpr std::int32_t kMillisecondsPerMinute = 60 * kMillisecondsPerSecond;
constexpr std::int32_t kMillisecondsPerHour = 60 * kMillisecondsPerMinute;
// The decimal places of the scaled fixed-point value. ParseFixed always produces exactly this many
// digits after the whole part.
constexpr std::uint8_t kFixedPointPlaces = 4;

// Types that convert alike: subtypes never change how a value converts.
enum class TValueKind {
  vkNone, vkString, vkBoolean, vkInteger, vkFloat, vkBcd, vkDate, vkTime, vkTimestamp, vkBytes, vkBlob
};

TValueKind KindOf(const TValueType& type) {
  switch (type.type) {
    // Wide strings are UTF-16 and take part in no conversion.
    case kTypeString: return type.subtype == kSubtypeWideString ? TValueKind::vkNone : TValueKind::vkString;
    case kTypeBoolean: return TValueKind::vkBoolean;
    case kTypeSmallInt:
    case kTypeWord:
    case kTypeInteger:
    case kTypeLargeInt: return TValueKind::vkInteger;
    case kTypeFloat: return TValueKind::vkFloat;
    case kTypeBcd: return TValueKind::vkBcd;
    case kTypeDate: return TValueKind::vkDate;
    case kTypeTime: return TValueKind::vkTime;
    case kTypeTimestamp: return TValueKind::vkTimestamp;
    case kTypeBytes:
    case kTypeVarBytes: return TValueKind::vkBytes;
    case kTypeBlob: return TValueKind::vkBlob;
    default: return TValueKind::vkNone;
  }
}

bool IsNumber(TValueKind kind) {
  return kind == TValueKind::vkInteger || kind == TValueKind::vkFloat || kind == TValueKind::vkBcd;
}

bool IsTemporal(TValueKind kind) {
  return kind == TValueKind::vkDate || kind == TValueKind::vkTime || kind == TValueKind::vkTimestamp;
}

// The pairs that convert; every other pair fails.
bool Converts(TValueKind from, TValueKind to) {
  // Worked refusals: Date to Time and Time to Date both fail, because each takes only a Timestamp.
  // Bytes and Blob convert only to their own kind, and String never converts to Bytes.
  if (from == TValueKind::vkNone || to == TValueKind::vkNone) return false;
  if (from == to) return true;
  // Text converts to every kind that can be read from text.
  if (from == TValueKind::vkString) return to == TValueKind::vkBoolean || IsNumber(to) || IsTemporal(to);
  switch (to) {
    // A Boolean reads as the word text converts back from.
    case TValueKind::vkString: return IsNumber(from) || IsTemporal(from) || from == TValueKind::vkBoolean;
    // Apart from text and Boolean itself, only numbers become Booleans.
    case TValueKind::vkBoolean: return IsNumber(from);
    case TValueKind::vkInteger:
    case TValueKind::vkFloat:
    case TValueKind::vkBcd: return IsNumber(from) || from == TValueKind::vkBoolean;
    case TValueKind::vkDate:
    case TValueKind::vkTime: return from == TValueKind::vkTimestamp;
    case TValueKind::vkTimestamp: return from == TValueKind::vkDate || from == TValueKind::vkTime;
    default: return false;
  }
}

std::string TypeName(const TValueType& type) {
  const TFieldTypeInfo* info = FindFieldType(type.type, type.subtype);
  // A pair unknown to FindFieldType is named by its two codes, for example "type 7/0".
  if (info == nullptr) return "type " + std::to_string(type.type) + "/" + std::to_string(type.subtype);
  // Only the wide string has no display name.
  return info->displayName.empty() ? "wide string" : std::string(info->displayName);
}

std::string CannotConvert(const TValueType& from, const TValueType& to) {
  return "Cannot convert " + TypeName(from) + " to " + TypeName(to);
}

std::string OutOfRange(const TValueType& from, const TValueType& to) {
  return TypeName(from) + " value out of range for " + TypeName(to);
}

std::string NotValid(std::string_view text, const TValueType& to) {
  std::string noun;
  switch (KindOf(to)) {
    case TValueKind::vkBoolean: noun = "boolean"; break;
    case TValueKind::vkDate: noun = "date"; break;
    case TValueKind::vkTime: noun = "time"; break;
    case TValueKind::vkTimestamp: noun = "date and time"; break;
    default: noun = TypeName(to); break;
  }
  // For example: "'abc' is not a valid date".
  return "'" + std::string(text) + "' is not a valid " + noun;
}

// Formatted values are short (a Float's shortest text, a timestamp in the 12-hour form),
// so they are built on the stack.
class TTextBuffer {
 public:
  std::string_view View() const { return {chars_.data(), size_}; }

  void Append(std::string_view text) {
    // When this does not hold, copy writes only what fits and the text is cut.
    assert(text.size() <= chars_.size() - size_);
    size_ += text.copy(chars_.data() + size_, chars_.size() - size_);
  }

  void AppendPadded(std::uint32_t value, std::size_t width) {
    // Ten digits hold any uint32. Padding only lengthens: 12345 at width 4 stays "12345".
    std::array<char, 10> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = static_cast<std::size_t>(end - digits.data());
    for (std::size_t i = length; i < width; ++i) Append("0");
    Append({digits.data(), length});
  }

  // std::to_chars of `value` with `format`; false when it does not fit.
  template <typename T, typename... Format>
  bool AppendChars(T value, Format... format) {
    const auto [end, error] = std::to_chars(chars_.data() + size_, chars_.data() + chars_.size(), value, format...);
    // On failure, size_ is unchanged and nothing counts as appended.
    if (error != std::errc{}) return false;
    size_ = static_cast<std::size_t>(end - chars_.data());
    return true;
  }

 private:
  std::array<char, 64> chars_{};
  std::size_t size_ = 0;
};

// Strings.

std::string_view StoredText(std::span<const std::uint8_t> source, const TValueType& from) {
  // Reads at most from.size bytes and stops at the first zero. A field filled to its size with no
  // zero yields all of its bytes.
  const auto bytes = source.first(static_cast<std::size_t>(from.size));
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(end - bytes.begin())};
}

void WriteText(std::string_view text, std::span<std::uint8_t> target, const TValueType& to) {
  assert(to.size >= 1);
  // Cut to at most size - 1 bytes, so that the fill below always leaves at least one zero byte.
  const std::string_view cut = CutCp932(text, static_cast<std::size_t>(to.size) - 1);
  const auto end = std::copy(cut.begin(), cut.end(), target.begin());
  std::fill(end, target.begin() + to.size, std::uint8_t{0});
}

bool AllDigits(std::string_view text) {
  // Empty text passes, which lets ParseFixed accept ".5" and "5.".
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers and Booleans: integers and Booleans (1 or 0) as integers, Floats as doubles,
// BCD as fixed point.

using TNumber = std::variant<std::int64_t, double, TBcdValue>;

constexpr std::int64_t PowerOfTen(unsigned exponent) {
  std::int64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

// "[-]digits[.digits]" with at least one digit, rounded half away from zero to `places`
// (at most four) decimal places.
std::optional<TBcdValue> ParseFixed(std::string_view text, std::uint8_t places) {
  // Worked: "1.005" at two places reads 1, 0, 0 and then pads 0, 0, giving 10000. fraction[2] is
  // '5', so 10^(4-2) = 100 is added, giving 10100, which is 1.01. "-", "1.2.3" and "+1" all give
  // nullopt.
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || !AllDigits(whole) || !AllDigits(fraction)) return std::nullopt;

  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
  std::uint64_t magnitude = 0;
  const auto add = [&](std::uint64_t scale, std::uint64_t amount) {
    // Checks magnitude * scale + amount against the int64 maximum before computing it, so the
    // unsigned value cannot pass kLimit. With scale 1 it adds the rounding step.
    if (magnitude > (kLimit - amount) / scale) return false;
    magnitude = magnitude * scale + amount;
    return true;
  };
  for (const char digit : whole) {
    if (!add(10, static_cast<std::uint64_t>(digit - '0'))) return std::nullopt;
  }
  for (std::size_t place = 0; place < kFixedPointPlaces; ++place) {
    const char digit = place < places && place < fraction.size() ? fraction[place] : '0';
    if (!add(10, static_cast<std::uint64_t>(digit - '0'))) return std::nullopt;
  }
  if (places < fraction.size() && fraction[places] >= '5' &&
      !add(1, static_cast<std::uint64_t>(PowerOfTen(kFixedPointPlaces - places)))) {
    return std::nullopt;
  }
  // magnitude is at most the int64 maximum, so both the cast and the negation fit.
  const auto scaled = static_cast<std::int64_t>(magnitude);
  return TBcdValue{negative ? -scaled : scaled};
}

// The whole of `text` as a T by std::from_chars.
template <typename T>
std::optional<T> FromChars(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be read: "12x" fails. std::from_chars also rejects a leading '+' or blank.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<TNumber> ParseNumber(std::string_view text, const TValueType& to) {
  switch (KindOf(to)) {
    case TValueKind::vkBoolean:
      // The Boolean words in any case, the same words that ConvertNumber writes back.
      if (SameNameIgnoringCase(text, "TRUE")) return std::int64_t{1};
      if (SameNameIgnoringCase(text, "FALSE")) return std::int64_t{0};
      return std::nullopt;
    // Parsed as int64 here; the target's narrower range is checked later in WriteInteger.
    case TValueKind::vkInteger: return FromChars<std::int64_t>(text);
    case TValueKind::vkFloat: {
      const auto value = FromChars<double>(text);
      // from_chars also reads "inf" and "nan", which are no decimal text.
      if (!value || !std::isfinite(*value)) return std::nullopt;
      return *value;
    }
    // Reached for BCD targets. Scales above four places are read as four.
    default: {
      const auto value = ParseFixed(text, std::min(to.scale, kFixedPointPlaces));
      if (!value) return std::nullopt;
      return *value;
    }
  }
}

std::optional<TNumber> ReadNumber(std::span<const std::uint8_t> source, const TValueType& from) {
  const std::uint8_t* bytes = source.data();
  switch (from.type) {
    // Stored as int16; any non-zero value reads as 1.
    case kTypeBoolean: return std::int64_t{ReadLE<std::int16_t>(bytes) != 0 ? 1 : 0};
    case kTypeSmallInt: return std::int64_t{ReadLE<std::int16_t>(bytes)};
    case kTypeWord: return std::int64_t{ReadLE<std::uint16_t>(bytes)};
    case kTypeInteger: return std::int64_t{ReadLE<std::int32_t>(bytes)};
    case kTypeLargeInt: return ReadLE<std::int64_t>(bytes);
    case kTypeFloat: return ReadLE<double>(bytes);
    default: {
      // A BCD that fails to unpack makes ConvertNumber report the value out of range.
      const auto value = UnpackBcd(source.first<kBcdSize>());
      if (!value) return std::nullopt;
      return *value;
    }
  }
}

template <typename T>
bool WriteIfInRange(std::uint8_t* target, std::int64_t value) {
  // For example, 70000 fails for SmallInt and -1 fails for Word.
  if (!std::in_range<T>(value)) return false;
  WriteLE<T>(target, static_cast<T>(value));
  return true;
}

bool WriteInteger(std::int64_t value, std::uint8_t* target, std::uint8_t type) {
  switch (type) {
    case kTypeSmallInt: return WriteIfInRange<std::int16_t>(target, value);
    case kTypeWord: return WriteIfInRange<std::uint16_t>(target, value);
    case kTypeInteger: return WriteIfInRange<std::int32_t>(target, value);
    // LargeInt.
    default: return WriteIfInRange<std::int64_t>(target, value);
  }
}

bool IsNonZero(const TNumber& number) {
  // Compares with a value-initialized zero of the held type. For a double, -0.0 counts as zero and
  // NaN as non-zero.
  return std::visit([](const auto& value) { return value != std::remove_cvref_t<decltype(value)>{}; }, number);
}

// Truncated toward zero.
std::optional<std::int64_t> ToInteger(const TNumber& number) {
  if (const auto* integer = std::get_if<std::int64_t>(&number)) return *integer;
  // Integer division truncates toward zero: a scaled value worth -2.9 gives -2.
  if (const auto* fixed = std::get_if<TBcdValue>(&number)) return fixed->scaled / TBcdValue::kScale;
  const double real = std::get<double>(number);
  constexpr double kBound = 0x1p63;
  // -2^63 is included and 2^63 excluded; NaN fails both comparisons.
  if (!(real >= -kBound && real < kBound)) return std::nullopt;
  return static_cast<std::int64_t>(real);
}

double ToDouble(const TNumber& number) {
  if (const auto* integer = std::get_if<std::int64_t>(&number)) return static_cast<double>(*integer);
  if (const auto* fixed = std::get_if<TBcdValue>(&number)) {
    return static_cast<double>(fixed->scaled) / TBcdValue::kScale;
  }
  return std::get<double>(number);
}

// Rounded to `places` decimal places; PackBcd rounds fixed-point values itself.
std::optional<TBcdValue> ToFixed(const TNumber& number, std::uint8_t places) {
  // Returned with all four places; PackBcd brings it to the target's scale.
  if (const auto* fixed = std::get_if<TBcdValue>(&number)) return *fixed;
  if (const auto* integer = std::get_if<std::int64_t>(&number)) {
    constexpr std::int64_t kBound = std::numeric_limits<std::int64_t>::max() / TBcdValue::kScale;
    // Bounded so that the multiplication by kScale cannot overflow.
    if (*integer > kBound || *integer < -kBound) return std::nullopt;
    return TBcdValue{*integer * TBcdValue::kScale};
  }
  // A double rounds by its shortest decimal text, so that 0.145 gives 0.15 at two places
  // although the double lies just below 0.145. Beyond the fixed-point range the value
  // cannot fit, and below 0.00001 it rounds to zero (the text would not fit the buffer).
  const double real = std::get<double>(number);
  if (!(std::fabs(real) < 1e15)) return std::nullopt;
  if (std::fabs(real) < 1e-5) return TBcdValue{0};
  TTextBuffer text;
  if (!text.AppendChars(real, std::chars_format::fixed)) return std::nullopt;
  // Traced: 0.145 prints as "0.145". At two places that reads 14 then 0, 0, giving 1400.
  // fraction[2] is '5', so 100 is added, giving 1500, which is 0.15.
  return ParseFixed(text.View(), std::min(places, kFixedPointPlaces));
}

bool WriteNumber(const TNumber& number, std::span<std::uint8_t> target, const TValueType& to) {
  switch (KindOf(to)) {
    case TValueKind::vkBoolean:
      // Any non-zero value is written as 1, with no range check.
      WriteLE<std::int16_t>(target.data(), IsNonZero(number) ? 1 : 0);
      return true;
    case TValueKind::vkInteger: {
      const auto value = ToInteger(number);
      // Truncated first, then range-checked for the target's width.
      return value && WriteInteger(*value, target.data(), to.type);
    }
    case TValueKind::vkFloat:
      // Written with no range check; every number has a double.
      WriteLE<double>(target.data(), ToDouble(number));
      return true;
    default: {
      const auto value = ToFixed(number, to.scale);
      return value && PackBcd(*value, to.scale, target.first<kBcdSize>());
    }
  }
}

void AppendFixed(TTextBuffer& text, TBcdValue value) {
  // The magnitude is negated as unsigned, so the int64 minimum does not overflow. The sign is
  // written separately, so -0.5 keeps its "-" even though its whole part is 0.
  const std::uint64_t magnitude = value.scaled < 0 ? 0 - static_cast<std::uint64_t>(value.scaled)
                                                   : static_cast<std::uint64_t>(value.scaled);
  if (value.scaled < 0) text.Append("-");
  text.AppendChars(magnitude / TBcdValue::kScale);
  std::uint64_t fraction = magnitude % TBcdValue::kScale;
  if (fraction == 0) return;
  std::size_t places = kFixedPointPlaces;
  // Trailing zeros are trimmed. Scaled 12500 gives fraction 2500, which becomes 25 at two places:
  // "1.25". Scaled -50 gives 5 at three places: "-0.005".
  for (; fraction % 10 == 0; fraction /= 10) --places;
  text.Append(".");
  text.AppendPadded(static_cast<std::uint32_t>(fraction), places);
}

// False for a Float that is not a number or infinite: neither has a decimal text.
bool AppendNumber(TTextBuffer& text, const TNumber& number) {
  if (const auto* fixed = std::get_if<TBcdValue>(&number)) {
    AppendFixed(text, *fixed);
    return true;
  }
  if (const auto* integer = std::get_if<std::int64_t>(&number)) return text.AppendChars(*integer);
  const double real = std::get<double>(number);
  // Doubles are written in their shortest round-trip form.
  return std::isfinite(real) && text.AppendChars(real);
}

// Dates and times: a day number (0 for a time without a date) and the milliseconds of
// the day.

struct TMoment {
  std::int32_t dayNumber = 0;
  std::int32_t milliseconds = 0;
};

std::int32_t LastDayNumber() {
  // Computed on first use and reused; the last day of kMaxCalendarYear bounds every Date and
  // Timestamp.
  static const std::int32_t last = *DayNumberOf({.year = kMaxCalendarYear, .month = 12, .day = 31});
  return last;
}

// Day 0 is reserved for a time without a date, so a stored Date of 0 is out of the calendar.
bool IsCalendarDay(std::int32_t dayNumber) { return dayNumber >= 1 && dayNumber <= LastDayNumber(); }

bool IsTimeOfDay(std::int32_t milliseconds) { return milliseconds >= 0 && milliseconds < kMillisecondsPerDay; }

// Rounded to the millisecond; nullopt before day 0 and after the year 9999.
std::optional<TMoment> SplitTimestamp(double milliseconds) {
  // Rounded before the split. For example, 86399999.6 rounds to 86400000, giving day 1 at 0 ms.
  // NaN fails the range test.
  const double rounded = std::round(milliseconds);
  if (!(rounded >= 0 && rounded < (static_cast<double>(LastDayNumber()) + 1) * kMillisecondsPerDay)) {
    return std::nullopt;
  }
  const auto whole = static_cast<std::int64_t>(rounded);
  return TMoment{static_cast<std::int32_t>(whole / kMillisecondsPerDay),
                 static_cast<std::int32_t>(whole % kMillisecondsPerDay)};
}

std::optional<TMoment> ParseMoment(std::string_view text, const TValueType& to) {
  switch (KindOf(to)) {
    case TValueKind::vkDate: {
      const auto dayNumber = ParseDateText(text);
      if (!dayNumber) return std::nullopt;
      return TMoment{.dayNumber = *dayNumber};
    }
    case TValueKind::vkTime: {
      const auto milliseconds = ParseTimeText(text);
      if (!milliseconds) return std::nullopt;
      return TMoment{.milliseconds = *milliseconds};
    }
    // Timestamp.
    default: {
      const auto milliseconds = ParseTimestampText(text);
      if (!milliseconds) return std::nullopt;
      return SplitTimestamp(*milliseconds);
    }
  }
}

// nullopt for a value outside the calendar or the day.
std::optional<TMoment> ReadMoment(std::span<const std::uint8_t> source, const TValueType& from) {
  switch (from.type) {
    case kTypeDate: {
      const auto dayNumber = ReadLE<std::int32_t>(source.data());
      if (!IsCalendarDay(dayNumber)) return std::nullopt;
      return TMoment{.dayNumber = dayNumber};
    }
    case kTypeTime: {
      const auto milliseconds = ReadLE<std::int32_t>(source.data());
      if (!IsTimeOfDay(milliseconds)) return std::nullopt;
      return TMoment{.milliseconds = milliseconds};
    }
    // A Timestamp is checked by its split; Date and Time values are checked by their own ranges.
    default: return SplitTimestamp(ReadLE<double>(source.data()));
  }
}

// False for a Date from a time without a date.
bool WriteMoment(TMoment moment, std::span<std::uint8_t> target, const TValueType& to) {
  switch (to.type) {
    case kTypeDate:
      // Day 0 comes from a Time, or from text read as a Timestamp without a date.
      if (moment.dayNumber == 0) return false;
      WriteLE<std::int32_t>(target.data(), moment.dayNumber);
      return true;
    case kTypeTime:
      // A Time keeps only the milliseconds, so the day of a Timestamp is dropped.
      WriteLE<std::int32_t>(target.data(), moment.milliseconds);
      return true;
    default:
      // A Time becomes a Timestamp on day 0.
      WriteLE<double>(target.data(),
                      static_cast<double>(moment.dayNumber) * kMillisecondsPerDay + moment.milliseconds);
      return true;
  }
}

void AppendDate(TTextBuffer& text, std::int32_t dayNumber) {
  const TCivilDate date = CivilDateOf(dayNumber);
  text.AppendPadded(static_cast<std::uint32_t>(date.year), 4);
  text.Append("-");
  text.AppendPadded(date.month, 2);
  text.Append("-");
  text.AppendPadded(date.day, 2);
}

void AppendTime(TTextBuffer& text, std::int32_t milliseconds, bool twelveHour) {
  const auto hour = static_cast<std::uint32_t>(milliseconds / kMillisecondsPerHour);
  const auto minute = static_cast<std::uint32_t>(milliseconds % kMillisecondsPerHour / kMillisecondsPerMinute);
  const auto second = static_cast<std::uint32_t>(milliseconds % kMillisecondsPerMinute / kMillisecondsPerSecond);
  const auto millisecond = static_cast<std::uint32_t>(milliseconds % kMillisecondsPerSecond);
  std::uint32_t shownHour = hour;
  // For example, 13:05 gives "01:05 PM", and hour 0 gives "12:00 AM".
  if (twelveHour) shownHour = hour % 12 == 0 ? 12 : hour % 12;
  text.AppendPadded(shownHour, 2);
  text.Append(":");
  text.AppendPadded(minute, 2);
  if (second != 0) {
    text.Append(":");
    text.AppendPadded(second, 2);
    if (millisecond != 0) {
      text.Append(".");
      text.AppendPadded(millisecond, 1);
    }
  }
  if (twelveHour) text.Append(hour < 12 ? " AM" : " PM");
}

// The text of a Date, Time or Timestamp `type`; a moment of day 0 has no date.
void AppendMoment(TTextBuffer& text, TMoment moment, std::uint8_t type) {
  // Formatted by the source type: a Date never shows a time, and a Timestamp of day 0 shows only
  // its time.
  const bool hasDate = type != kTypeTime && moment.dayNumber != 0;
  const bool hasTime = type != kTypeDate;
  if (hasDate) AppendDate(text, moment.dayNumber);
  if (hasDate && hasTime) text.Append(" ");
  if (hasTime) AppendTime(text, moment.milliseconds, false);
}

// Conversions by the kind of source.

std::optional<std::string> ConvertText(std::string_view text, std::span<std::uint8_t> target, const TValueType& to) {
  const TValueKind kind = KindOf(to);
  if (kind == TValueKind::vkString) {
    WriteText(text, target, to);
    return std::nullopt;
  }
  if (IsTemporal(kind)) {
    const auto moment = ParseMoment(text, to);
    // When parsing or writing fails, control falls through to NotValid. For example, a date parsed
    // as day 0 cannot be written as a Date.
    if (moment && WriteMoment(*moment, target, to)) return std::nullopt;
  } else if (const auto number = ParseNumber(text, to); number && WriteNumber(*number, target, to)) {
    return std::nullopt;
  }
  return NotValid(text, to);
}

std::optional<std::string> ConvertMoment(std::span<const std::uint8_t> source, const TValueType& from,
                                         std::span<std::uint8_t> target, const TValueType& to) {
  const auto moment = ReadMoment(source, from);
  // A stored Date, Time or Timestamp outside its range is reported as out of range, whatever the
  // target.
  if (!moment) return OutOfRange(from, to);
  if (KindOf(to) == TValueKind::vkString) {
    TTextBuffer text;
    AppendMoment(text, *moment, from.type);
    WriteText(text.View(), target, to);
    return std::nullopt;
  }
  if (!WriteMoment(*moment, target, to)) return OutOfRange(from, to);
  return std::nullopt;
}

std::optional<std::string> ConvertNumber(std::span<const std::uint8_t> source, const TValueType& from,
                                         std::span<std::uint8_t> target, const TValueType& to) {
  const auto number = ReadNumber(source, from);
  if (!number) return OutOfRange(from, to);
  if (KindOf(to) == TValueKind::vkString) {
    TTextBuffer text;
    if (KindOf(from) == TValueKind::vkBoolean) {
      // A Boolean becomes its word, not 1 or 0, so it converts back through ParseNumber.
      text.Append(IsNonZero(*number) ? "TRUE" : "FALSE");
    } else if (!AppendNumber(text, *number)) {
      // A Float that is NaN or infinite has no text.
      return OutOfRange(from, to);
    }
    WriteText(text.View(), target, to);
    return std::nullopt;
  }
  if (!WriteNumber(*number, target, to)) return OutOfRange(from, to);
  return std::nullopt;
}

// Values of these kinds keep their bytes within the kind; integers change width and BCD
// its places, so those convert.
bool CopiesBytes(TValueKind kind) {
  // String to String still goes through text, so it is cut to the target and terminated. Integers
  // and BCD are re-encoded. Every other kind is copied byte for byte.
  return kind != TValueKind::vkString && kind != TValueKind::vkInteger && kind != TValueKind::vkBcd;
}

}  // namespace

std::optional<std::string> Convert(std::span<const std::uint8_t> source, const TValueType& from,
                                   std::span<std::uint8_t> target, const TValueType& to) {
  const TValueKind fromKind = KindOf(from);
  const TValueKind toKind = KindOf(to);
  if (!Converts(fromKind, toKind)) return CannotConvert(from, to);
  if (fromKind == toKind && CopiesBytes(fromKind)) {
    // Copies as many bytes as both sizes allow and zeroes the rest. Bytes of size 8 into size 4
    // keep the first 4 bytes.
    const auto count = static_cast<std::size_t>(std::min(from.size, to.size));
    const auto end = std::copy_n(source.begin(), count, target.begin());
    std::fill(end, target.begin() + to.size, std::uint8_t{0});
    return std::nullopt;
  }
  // The text stops at its first zero byte before it is parsed or copied.
  if (fromKind == TValueKind::vkString) return ConvertText(StoredText(source, from), target, to);
  if (IsTemporal(fromKind)) return ConvertMoment(source, from, target, to);
  // The remaining kinds are numbers and Booleans.
  return ConvertNumber(source, from, target, to);
}

std::string DateText(std::int32_t dayNumber) {
  TTextBuffer text;
  AppendDate(text, dayNumber);
  return std::string(text.View());
}

std::string TimeText(std::int32_t milliseconds, bool twelveHour) {
  TTextBuffer text;
  AppendTime(text, milliseconds, twelveHour);
  return std::string(text.View());
}

std::string TimestampText(double milliseconds) {
  const auto moment = SplitTimestamp(milliseconds);
  // The caller must pass a timestamp within the calendar.
  assert(moment);
  TTextBuffer text;
  AppendMoment(text, *moment, kTypeTimestamp);
  return std::string(text.View());
}

}  // namespace kura
