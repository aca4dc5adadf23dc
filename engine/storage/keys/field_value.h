#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The engine's value of one field, as GetField reads it from a record image and SetField
// writes it. Each field type has one kind of value:
//   String, FixedChar, GUID          std::string (cp932 bytes)
//   wide string                      std::u16string
//   SmallInt, Integer, AutoInc,      std::int64_t (SetField checks the type's range)
//   Word, LargeInt, RecordID
//   Boolean                          bool (SetField also takes an integer: non-zero is true)
//   Float, Currency                  double (SetField also takes an integer)
//   BCD                              TBcdValue (SetField also takes an integer or a double)
//   Date, Time, Timestamp            TDateValue, TTimeValue, TTimestampValue
//   Bytes, VarBytes, RecordHash      TBytes
//   BLOB, Memo, Graphic              TBlobRef, null or not
// std::monostate is null.
namespace kura {

struct TDateValue {
  // 0001-01-01 is day 1.
  std::int32_t dayNumber = 0;
  friend auto operator<=>(const TDateValue&, const TDateValue&) = default;
};

struct TTimeValue {
  std::int32_t milliseconds = 0;  // since midnight
  friend auto operator<=>(const TTimeValue&, const TTimeValue&) = default;
};

struct TTimestampValue {
  double milliseconds = 0;  // since the start of day 1
  friend auto operator<=>(const TTimestampValue&, const TTimestampValue&) = default;
};

// A BCD value on its way into or out of the packed decimal: a 64-bit fixed-point number
// with four decimal places (12.5 is 125000).
struct TBcdValue {
  static constexpr std::int64_t kScale = 10000;
  std::int64_t scaled = 0;
  friend auto operator<=>(const TBcdValue&, const TBcdValue&) = default;
};

// The first 4 bytes of a BLOB field: the first block of the stored value (0 when empty)
// or, in a record buffer in memory, a negative open-BLOB handle. GetField fills `present`
// from the presence byte. SetField makes a field with a block reference present exactly
// when the reference is non-zero, and takes `present` from the caller for a handle.
struct TBlobRef {
  std::int32_t reference = 0;
  bool present = false;
  friend bool operator==(const TBlobRef&, const TBlobRef&) = default;
};

using TBytes = std::vector<std::uint8_t>;

using TFieldValue = std::variant<std::monostate, bool, std::int64_t, double, TBcdValue, TDateValue, TTimeValue,
                                 TTimestampValue, std::string, std::u16string, TBytes, TBlobRef>;

// A BLOB field is null when its presence byte is 0, whatever reference it holds.
inline bool IsNullValue(const TFieldValue& value) {
  if (const auto* blob = std::get_if<TBlobRef>(&value)) return !blob->present;
  return std::holds_alternative<std::monostate>(value);
}

}  // namespace kura
