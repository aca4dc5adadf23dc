#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kura::platform {

// A date and time as the framework counts it: whole days since 1899-12-30 and the time of
// day as the fraction of a day.
struct TDateTime {
  double value = 0;
  friend auto operator<=>(const TDateTime&, const TDateTime&) = default;
};

// Raw bytes of byte and BLOB fields.
using TByteString = std::vector<std::uint8_t>;

// A field or parameter value. std::monostate is null; texts are cp932 bytes; every
// integer type travels as int64_t and every floating or decimal type as double.
using TVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string, TDateTime, TByteString>;

inline bool VarIsNull(const TVariant& value) noexcept { return std::holds_alternative<std::monostate>(value); }

}  // namespace kura::platform
