/*
 * Reads and writes the typed value held in an expression node's byte buffer. The readers interpret
 * the bytes according to the node's dataType and convert between numeric kinds as needed. The
 * writers check each value against the node's type; when it does not fit, they store NULL and
 * return false. AssignValue copies between nodes, going through Convert when the types differ.
 * FieldValueOf and PutFieldValue translate to and from the TFieldValue variant, the latter by
 * holding the value in a temporary node first.
 */
#include "engine/expr/node_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/common/byte_codec.h"
#include "engine/common/cp932_cut.h"
#include "engine/expr/value_convert.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/keys/bcd_value.h"

namespace kura {
namespace {

// memcpy reads the double from the byte buffer without alignment or aliasing concerns.
double ReadDouble(const TExpToken& node) {
  double value = 0;
  std::memcpy(&value, node.Value().data(), sizeof value);
  return value;
}

void WriteDouble(TExpToken& node, double value) { std::memcpy(node.Value().data(), &value, sizeof value); }

TConstPackedBcd PackedOf(const TExpToken& node) { return node.Value().first<kBcdSize>(); }

TValueType TypeOf(const TExpToken& node) {
  return {.type = node.dataType, .subtype = node.subtype, .size = node.size, .scale = node.scale};
}

// Reads little-endian 16-bit units from at most min(size, capacity) bytes and stops at a zero
// unit. An odd last byte is ignored, so bytes 41 00 42 00 00 00 give two units.
std::u16string WideTextOf(const TExpToken& node) {
  std::u16string text;
  const std::size_t bytes = std::min(static_cast<std::size_t>(std::max(node.size, 0)), node.ValueCapacity());
  for (std::size_t at = 0; at + 1 < bytes; at += 2) {
    const auto unit = static_cast<char16_t>(node.Value()[at] | (node.Value()[at + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// A node holding `value` in the type of its kind; false for a kind no node holds.
bool HoldValue(TExpToken& held, const TFieldValue& value) {
  // Only the BCD, date, time, timestamp and bytes branches call this; the other branches use the
  // node's own setters.
  const auto typed = [&](std::uint8_t type, std::int32_t size) {
    held.dataType = type;
    held.subtype = kSubtypeNone;
    held.size = size;
    held.scale = 0;
  };
  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          held.SetBooleanValue(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          held.SetLargeIntValue(v);
        } else if constexpr (std::is_same_v<T, double>) {
          held.SetFloatValue(v);
        } else if constexpr (std::is_same_v<T, TBcdValue>) {
          typed(kTypeBcd, static_cast<std::int32_t>(kBcdSize));
          // The BCD is held at scale 4 before PutBcd packs it at node.scale.
          held.scale = 4;
          return PutBcd(held, v);
        } else if constexpr (std::is_same_v<T, TDateValue>) {
          typed(kTypeDate, 4);
          // Dates and times go in as 32-bit integers and timestamps as doubles, through the same
          // writers.
          return PutInteger(held, v.dayNumber);
        } else if constexpr (std::is_same_v<T, TTimeValue>) {
          typed(kTypeTime, 4);
          return PutInteger(held, v.milliseconds);
        } else if constexpr (std::is_same_v<T, TTimestampValue>) {
          typed(kTypeTimestamp, 8);
          return PutDouble(held, v.milliseconds);
        } else if constexpr (std::is_same_v<T, std::string>) {
          held.SetStringValue(v);
        } else if constexpr (std::is_same_v<T, TBytes>) {
          typed(kTypeBytes, static_cast<std::int32_t>(v.size()));
          held.SetValueCapacity(v.size());
          std::copy(v.begin(), v.end(), held.Value().begin());
          // An empty byte string is held as NULL.
          held.isNull = v.empty();
        } else {
          // Any other alternative, such as a UTF-16 string, makes the caller store NULL.
          return false;
        }
        return true;
      },
      value);
}

// Writing 40000 to a SmallInt exceeds 32767, so the node becomes NULL and the function returns
// false. A value in range is written little-endian.
template <typename T>
bool PutChecked(TExpToken& node, std::int64_t value) {
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
    PutNull(node);
    return false;
  }
  WriteLE<T>(node.Value().data(), static_cast<T>(value));
  node.isNull = false;
  return true;
}

}  // namespace

// Boolean and Word read unsigned 16 bits. Every type not listed, Integer, Date and Time among
// them, reads a signed 32-bit value.
std::int64_t IntegerOf(const TExpToken& node) {
  switch (node.dataType) {
    case kTypeSmallInt: return ReadLE<std::int16_t>(node.Value().data());
    case kTypeBoolean:
    case kTypeWord: return ReadLE<std::uint16_t>(node.Value().data());
    case kTypeLargeInt: return ReadLE<std::int64_t>(node.Value().data());
    case kTypeFloat:
    case kTypeTimestamp: {
      // Out of range and NaN: the nearest end of the range (0 for NaN), never undefined.
      const double value = ReadDouble(node);
      if (std::isnan(value)) return 0;
      // ±0x1p63 is ±2^63; clamping at these bounds keeps the cast below within int64.
      if (value <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
      if (value >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
      return static_cast<std::int64_t>(value);
    }
    case kTypeBcd: {
      const std::optional<TBcdValue> bcd = BcdOf(node);
      // Integer division truncates toward zero, so a BCD of 2.75 gives 2. A BCD that cannot be
      // unpacked gives 0.
      return bcd ? bcd->scaled / TBcdValue::kScale : 0;
    }
    default: return ReadLE<std::int32_t>(node.Value().data());
  }
}

double DoubleOf(const TExpToken& node) {
  switch (node.dataType) {
    case kTypeFloat:
    case kTypeTimestamp: return ReadDouble(node);
    case kTypeBcd: {
      const std::optional<TBcdValue> bcd = UnpackBcd(PackedOf(node));
      return bcd ? static_cast<double>(bcd->scaled) / TBcdValue::kScale : 0;
    }
    default: return static_cast<double>(IntegerOf(node));
  }
}

std::optional<TBcdValue> BcdOf(const TExpToken& node) {
  if (node.dataType == kTypeBcd) return UnpackBcd(PackedOf(node));
  if (node.dataType == kTypeFloat) {
    // The !(x < 9.2e18) form also rejects NaN, and the bound keeps the cast within int64.
    const double scaled = std::round(ReadDouble(node) * TBcdValue::kScale);
    if (!(std::fabs(scaled) < 9.2e18)) return std::nullopt;
    return TBcdValue{static_cast<std::int64_t>(scaled)};
  }
  const std::int64_t value = IntegerOf(node);
  // Refuses values whose multiplication by kScale would overflow.
  if (value > std::numeric_limits<std::int64_t>::max() / TBcdValue::kScale ||
      value < std::numeric_limits<std::int64_t>::min() / TBcdValue::kScale) {
    return std::nullopt;
  }
  return TBcdValue{value * TBcdValue::kScale};
}

double TimestampOf(const TExpToken& node) {
  // A date's day number becomes milliseconds; every other type goes through DoubleOf.
  if (node.dataType == kTypeDate) return static_cast<double>(IntegerOf(node)) * kMillisecondsPerDay;
  return DoubleOf(node);
}

// A NULL node reads as an empty view, whatever its buffer still holds.
std::string_view TextOf(const TExpToken& node) { return node.isNull ? std::string_view{} : node.StringValue(); }

bool PutInteger(TExpToken& node, std::int64_t value) {
  switch (node.dataType) {
    case kTypeSmallInt: return PutChecked<std::int16_t>(node, value);
    case kTypeWord: return PutChecked<std::uint16_t>(node, value);
    // Any nonzero value is stored as 1.
    case kTypeBoolean: return PutChecked<std::uint16_t>(node, value != 0 ? 1 : 0);
    case kTypeLargeInt: return PutChecked<std::int64_t>(node, value);
    case kTypeFloat:
    case kTypeTimestamp: return PutDouble(node, static_cast<double>(value));
    case kTypeBcd: return PutBcd(node, TBcdValue{value * TBcdValue::kScale});
    default: return PutChecked<std::int32_t>(node, value);
  }
}

bool PutDouble(TExpToken& node, double value) {
  // NaN and infinities become NULL and return false.
  if (!std::isfinite(value)) {
    PutNull(node);
    return false;
  }
  switch (node.dataType) {
    case kTypeFloat:
    case kTypeTimestamp:
      WriteDouble(node, value);
      node.isNull = false;
      return true;
    case kTypeBcd: {
      const double scaled = std::round(value * TBcdValue::kScale);
      if (!(std::fabs(scaled) < 9.2e18)) break;
      return PutBcd(node, TBcdValue{static_cast<std::int64_t>(scaled)});
    }
    default:
      // Integers take the value truncated toward zero.
      if (!(std::fabs(value) < 9.2e18)) break;
      return PutInteger(node, static_cast<std::int64_t>(value));
  }
  PutNull(node);
  return false;
}

bool PutBcd(TExpToken& node, TBcdValue value) {
  // A non-BCD target takes the value as a double, computed as scaled units divided by kScale.
  if (node.dataType != kTypeBcd) return PutDouble(node, static_cast<double>(value.scaled) / TBcdValue::kScale);
  // A value that PackBcd cannot pack at the node's scale becomes NULL.
  if (!PackBcd(value, node.scale, node.Value().first<kBcdSize>())) {
    PutNull(node);
    return false;
  }
  node.isNull = false;
  return true;
}

void PutText(TExpToken& node, std::string_view text) { PutJoinedText(node, text, {}); }

void PutJoinedText(TExpToken& node, std::string_view first, std::string_view second) {
  if (node.dataType == kTypeString && node.size > 0) {
    // A String node holds at most its size less the terminating zero.
    const auto room = static_cast<std::size_t>(node.size - 1);
    first = CutCp932(first, room);
    second = CutCp932(second, room - first.size());
  }
  const std::size_t length = first.size() + second.size();
  // An empty result is stored as NULL, so an empty text never reads back as non-null.
  if (length == 0) {
    PutNull(node);
    return;
  }
  // One byte more than the text leaves room for the terminating zero.
  if (node.ValueCapacity() < length + 1) node.SetValueCapacity(length + 1);
  // The first text may be the node's own (a function giving part of its value back).
  if (!first.empty()) std::memmove(node.Value().data(), first.data(), first.size());
  // This is memcpy, not memmove, so second must not lie in the node's own buffer.
  if (!second.empty()) std::memcpy(node.Value().data() + first.size(), second.data(), second.size());
  node.Value()[length] = 0;
  node.isNull = false;
}

void PutNull(TExpToken& node) noexcept {
  node.isNull = true;
  // The zero byte makes a text read of the buffer empty.
  node.Value()[0] = 0;
}

void AssignValue(TExpToken& to, const TExpToken& from) {
  if (from.isNull) {
    PutNull(to);
    return;
  }
  if (from.dataType == to.dataType && from.subtype == to.subtype && from.scale == to.scale) {
    // Same-type texts go through PutText, which also cuts them to the target's size.
    if (to.dataType == kTypeString || to.dataType == kTypeBlob) {
      PutText(to, TextOf(from));
    } else {
      // Bytes values shorter than the target are zero-filled.
      const std::size_t bytes = std::min(static_cast<std::size_t>(std::max(from.size, 0)), to.ValueCapacity());
      const auto end = std::copy_n(from.Value().begin(), bytes, to.Value().begin());
      // Copying from.size 3 into a node with size 8 and capacity 8 copies 3 bytes and zeroes the
      // other 5.
      const std::size_t filled = std::min(to.ValueCapacity(), std::max(bytes, static_cast<std::size_t>(std::max(to.size, 0))));
      std::fill(end, to.Value().begin() + static_cast<std::ptrdiff_t>(filled), std::uint8_t{0});
      to.isNull = false;
    }
    return;
  }
  if (to.dataType == kTypeBlob || (to.dataType == kTypeString && from.dataType == kTypeBlob)) {
    // Texts and Memo texts pass byte for byte.
    PutText(to, TextOf(from));
    return;
  }
  // A String target gets a buffer of at least its declared size before Convert writes into it.
  if (to.dataType == kTypeString && to.size > 0 && to.ValueCapacity() < static_cast<std::size_t>(to.size)) {
    to.SetValueCapacity(static_cast<std::size_t>(to.size));
  }
  // converted is true when Convert returns an empty result.
  const bool converted = !Convert(from.Value().first(static_cast<std::size_t>(std::max(from.size, 0))), TypeOf(from),
                                  to.Value(), TypeOf(to))
                              .has_value();
  if (!converted) {
    PutNull(to);
    return;
  }
  // A converted text whose first byte is zero is empty and therefore NULL.
  to.isNull = to.dataType == kTypeString && to.Value()[0] == 0;
}

TFieldValue FieldValueOf(const TExpToken& node) {
  if (node.isNull) return std::monostate{};
  switch (node.dataType) {
    case kTypeString:
      // Wide strings come back as UTF-16 text; any other String comes back as its bytes.
      if (node.subtype == kSubtypeWideString) return WideTextOf(node);
      return std::string(TextOf(node));
    case kTypeBlob:
      return std::string(TextOf(node));
    case kTypeBoolean:
      return IntegerOf(node) != 0;
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeWord:
    case kTypeLargeInt:
      return IntegerOf(node);
    case kTypeFloat:
      return DoubleOf(node);
    case kTypeBcd: {
      const std::optional<TBcdValue> bcd = BcdOf(node);
      // A BCD that cannot be unpacked becomes a missing value.
      if (!bcd) return std::monostate{};
      return *bcd;
    }
    case kTypeDate:
      return TDateValue{static_cast<std::int32_t>(IntegerOf(node))};
    case kTypeTime:
      return TTimeValue{static_cast<std::int32_t>(IntegerOf(node))};
    case kTypeTimestamp:
      return TTimestampValue{DoubleOf(node)};
    default: {
      // Types not listed come back as raw bytes, at most size bytes of the buffer.
      const std::size_t bytes = std::min(static_cast<std::size_t>(std::max(node.size, 0)), node.ValueCapacity());
      return TBytes(node.Value().begin(), node.Value().begin() + static_cast<std::ptrdiff_t>(bytes));
    }
  }
}

void TrimParameterText(TFieldValue& value, std::uint8_t subtype) {
  auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return;
  // "ab  " becomes "ab" and "   " becomes empty; fixed-char texts keep their spaces.
  if (subtype != kSubtypeFixedChar) text->erase(text->find_last_not_of(' ') + 1);
  // An empty text, trimmed or not, becomes a missing value.
  if (text->empty()) value = std::monostate{};
}

bool PutFieldValue(TExpToken& node, const TFieldValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    PutNull(node);
    // A missing value stores NULL and still counts as success.
    return true;
  }
  TExpToken held;
  // A Blob target takes only text values.
  if (!HoldValue(held, value) || (node.dataType == kTypeBlob && held.dataType != kTypeString)) {
    PutNull(node);
    return false;
  }
  AssignValue(node, held);
  // Success means a non-null result, so a value that ends up NULL, such as a failed conversion,
  // reports false.
  return !node.isNull;
}

}  // namespace kura
