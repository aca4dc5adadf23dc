#include "engine/expr/node_values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/keys/bcd_value.h"

namespace kura {
namespace {

double ReadDouble(const TExpToken& node) {
  double value = 0;
  std::memcpy(&value, node.Value().data(), sizeof value);
  return value;
}

void WriteDouble(TExpToken& node, double value) { std::memcpy(node.Value().data(), &value, sizeof value); }

TConstPackedBcd PackedOf(const TExpToken& node) { return node.Value().first<kBcdSize>(); }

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
      if (value <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
      if (value >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
      return static_cast<std::int64_t>(value);
    }
    case kTypeBcd: {
      const std::optional<TBcdValue> bcd = BcdOf(node);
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
    const double scaled = std::round(ReadDouble(node) * TBcdValue::kScale);
    if (!(std::fabs(scaled) < 9.2e18)) return std::nullopt;
    return TBcdValue{static_cast<std::int64_t>(scaled)};
  }
  const std::int64_t value = IntegerOf(node);
  if (value > std::numeric_limits<std::int64_t>::max() / TBcdValue::kScale ||
      value < std::numeric_limits<std::int64_t>::min() / TBcdValue::kScale) {
    return std::nullopt;
  }
  return TBcdValue{value * TBcdValue::kScale};
}

double TimestampOf(const TExpToken& node) {
  if (node.dataType == kTypeDate) return static_cast<double>(IntegerOf(node)) * kMillisecondsPerDay;
  return DoubleOf(node);
}

std::string_view TextOf(const TExpToken& node) { return node.isNull ? std::string_view{} : node.StringValue(); }

bool PutInteger(TExpToken& node, std::int64_t value) {
  switch (node.dataType) {
    case kTypeSmallInt: return PutChecked<std::int16_t>(node, value);
    case kTypeWord: return PutChecked<std::uint16_t>(node, value);
    case kTypeBoolean: return PutChecked<std::uint16_t>(node, value != 0 ? 1 : 0);
    case kTypeLargeInt: return PutChecked<std::int64_t>(node, value);
    case kTypeFloat:
    case kTypeTimestamp: return PutDouble(node, static_cast<double>(value));
    case kTypeBcd: return PutBcd(node, TBcdValue{value * TBcdValue::kScale});
    default: return PutChecked<std::int32_t>(node, value);
  }
}

bool PutDouble(TExpToken& node, double value) {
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
  if (node.dataType != kTypeBcd) return PutDouble(node, static_cast<double>(value.scaled) / TBcdValue::kScale);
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
    first = first.substr(0, room);
    second = second.substr(0, room - first.size());
  }
  const std::size_t length = first.size() + second.size();
  if (length == 0) {
    PutNull(node);
    return;
  }
  if (node.ValueCapacity() < length + 1) node.SetValueCapacity(length + 1);
  // The first text may be the node's own (a function giving part of its value back).
  if (!first.empty()) std::memmove(node.Value().data(), first.data(), first.size());
  if (!second.empty()) std::memcpy(node.Value().data() + first.size(), second.data(), second.size());
  node.Value()[length] = 0;
  node.isNull = false;
}

void PutNull(TExpToken& node) noexcept {
  node.isNull = true;
  node.Value()[0] = 0;
}

}  // namespace kura
