/*
 * Builds the key bounds behind TConditionKeys from one constant. The constant is written into a
 * zeroed record image as the index's first field, the index turns the image into a key, and that
 * key is padded low and high from the end of the first part, or from the end of the prefix. A
 * second image with the field null yields the null range in the same way. The range methods pair
 * these bounds with the index's lowest and highest keys, swapping sides for a descending first
 * field.
 */
#include "engine/cursor/condition_keys.h"

#include <algorithm>
#include <cstring>

#include "engine/expr/node_values.h"
#include "engine/expr/value_convert.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// The constant stored in the field of a record image, when it fits there unchanged.
bool StoreExactly(const TExpToken& constant, const TFieldDescriptor& field, std::span<std::uint8_t> record) {
  // NULL and empty text have no exact key. The caller's evaluation answers them.
  if (constant.isNull) return false;
  const bool text = constant.dataType == kTypeString;
  if (text && TextOf(constant).empty()) return false;
  const TValueType from{.type = constant.dataType, .subtype = constant.subtype, .size = constant.size,
                        .scale = constant.scale};
  const TValueType to{.type = field.type, .subtype = field.subtype, .size = field.physicalSize,
                      .scale = field.physicalScale};
  // The value starts one byte past the field's offset, because that byte is the presence byte set
  // before keying.
  const std::span<std::uint8_t> slot = record.subspan(field.offset + 1u, field.physicalSize);
  // A true result from either Convert is taken as no exact key.
  if (Convert(constant.Value().first(static_cast<std::size_t>(constant.size)), from, slot, to)) return false;
  // Back to the constant's type: anything cut or rounded on the way shows.
  TExpToken back;
  back.TakeTypeOf(constant);
  // At least one byte of capacity, so even a zero-size constant has a buffer to convert into.
  back.SetValueCapacity(static_cast<std::size_t>(std::max(constant.size, 1)));
  if (Convert(slot, to, back.Value(), from)) return false;
  back.isNull = false;
  // A fraction stored into an integer field comes back as a different value, so the comparison
  // fails and Make returns nothing.
  if (text) return TextOf(back) == TextOf(constant);
  return std::memcmp(back.Value().data(), constant.Value().data(), static_cast<std::size_t>(constant.size)) == 0;
}

}  // namespace

std::optional<TConditionKeys> TConditionKeys::Make(const TTableIndex& index, const TRecordFields& fields,
                                                   const TExpToken& constant, std::int32_t prefixLength) {
  const TKeyLayout& layout = index.Layout();
  const TKeyField& first = layout.KeyFields().front();
  const TFieldDescriptor& field = first.field;
  // Pseudo fields have no presence byte and are never compared here.
  if (field.number == kRecordIDFieldNumber || field.number == kRecordHashFieldNumber) return std::nullopt;
  std::vector<std::uint8_t> record(fields.InMemoryRecordSize(), 0);
  if (!StoreExactly(constant, field, record)) return std::nullopt;
  // Marks the field present, so the key holds its value and not the null form.
  record[field.offset] = 1;
  std::vector<std::uint8_t> key = index.KeyOf(record);
  // Where the padding starts: after the first part, or after the prefix's characters.
  std::size_t position = layout.PartialKeyLength(1);
  if (prefixLength > 0 && first.encoding == TKeyEncoding::keText) {
    const std::size_t prefixBytes = TextOf(constant).size();
    // For a text prefix, the padding starts right after the constant's bytes. With keyOffset 4 and
    // a 2-byte text, it starts at 4 + kKeyNullByteSize + 2, unless the whole first part ends
    // sooner.
    position = std::min(position, first.keyOffset + kKeyNullByteSize + prefixBytes);
  }
  std::vector<std::uint8_t> low = key;
  std::vector<std::uint8_t> high = std::move(key);
  // Filling from `position` with the lowest and highest padding makes low..high span every key
  // that agrees up to that point.
  layout.PadLowKey(low, position);
  layout.PadHighKey(high, position);
  record[field.offset] = 0;
  // Clears the presence and value bytes, so the same image now holds a null first field.
  std::fill_n(record.begin() + field.offset + 1, field.physicalSize, std::uint8_t{0});
  std::vector<std::uint8_t> nullLow = index.KeyOf(record);
  std::vector<std::uint8_t> nullHigh = nullLow;
  // The null range always pads after the whole first part, whatever the prefix.
  layout.PadLowKey(nullLow, layout.PartialKeyLength(1));
  layout.PadHighKey(nullHigh, layout.PartialKeyLength(1));
  return TConditionKeys(index, std::move(low), std::move(high), std::move(nullLow), std::move(nullHigh));
}

TConditionKeys::TConditionKeys(const TTableIndex& index, std::vector<std::uint8_t> low, std::vector<std::uint8_t> high,
                               std::vector<std::uint8_t> nullLow, std::vector<std::uint8_t> nullHigh)
    : descending_(index.Layout().KeyFields().front().descending),
      lowest_(index.Layout().LowestKey()),
      highest_(index.Layout().HighestKey()),
      low_(std::move(low)),
      high_(std::move(high)),
      nullLow_(std::move(nullLow)),
      nullHigh_(std::move(nullHigh)) {}

TKeyRange TConditionKeys::FromLowest(const std::vector<std::uint8_t>& bound, bool inclusive) const {
  return {.low = lowest_, .high = bound, .highInclusive = inclusive};
}

TKeyRange TConditionKeys::ToHighest(const std::vector<std::uint8_t>& bound, bool inclusive) const {
  return {.low = bound, .high = highest_, .lowInclusive = inclusive};
}

TKeyRange TConditionKeys::Equal() const { return {.low = low_, .high = high_}; }

TKeyRange TConditionKeys::Below(bool orEqual) const {
  // In a descending field, smaller values sit at higher keys. So "below" runs from the constant's
  // bound up to highest_: from low_ inclusive when the constant itself counts, otherwise from
  // high_ exclusive.
  if (descending_) return orEqual ? ToHighest(low_, true) : ToHighest(high_, false);
  return orEqual ? FromLowest(high_, true) : FromLowest(low_, false);
}

TKeyRange TConditionKeys::Above(bool orEqual) const {
  // The mirror of Below. Ascending, "above" starts at low_ inclusive when equal values count, else
  // just past high_. Descending, it runs from lowest_ instead.
  if (descending_) return orEqual ? FromLowest(high_, true) : FromLowest(low_, false);
  return orEqual ? ToHighest(low_, true) : ToHighest(high_, false);
}

TKeyRange TConditionKeys::NullRange() const { return {.low = nullLow_, .high = nullHigh_}; }

}  // namespace kura
