/*
 * Maps a field type and subtype to one of the twenty kinds through kKindCodes, a table indexed by
 * kind. That kind number is the bit tested by Contains and the position at which Names lists a
 * kind, so the order of the table must follow TTypeKind.
 */
#include "engine/expr/type_sets.h"

#include <vector>

#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// The type and subtype codes of one kind.
struct TKindCodes {
  std::uint8_t type;
  std::uint8_t subtype;
};

// In TTypeKind order.
constexpr TKindCodes kKindCodes[kTypeKindCount] = {
    {kTypeString, kSubtypeFixedChar}, {kTypeString, kSubtypeGuid},   {kTypeString, kSubtypeNone},
    {kTypeBytes, kSubtypeNone},       {kTypeVarBytes, kSubtypeNone}, {kTypeBoolean, kSubtypeNone},
    {kTypeSmallInt, kSubtypeNone},    {kTypeWord, kSubtypeNone},     {kTypeInteger, kSubtypeAutoInc},
    {kTypeInteger, kSubtypeNone},     {kTypeLargeInt, kSubtypeNone}, {kTypeFloat, kSubtypeCurrency},
    {kTypeFloat, kSubtypeNone},       {kTypeBcd, kSubtypeNone},      {kTypeDate, kSubtypeNone},
    {kTypeTime, kSubtypeNone},        {kTypeTimestamp, kSubtypeNone}, {kTypeBlob, kSubtypeMemo},
    {kTypeBlob, kSubtypeGraphic},     {kTypeBlob, kSubtypeNone},
};

}  // namespace

// A linear search for the first entry with both codes. Any pair not in the table, such as a wide
// string, gives kTypeKindCount.
TTypeKind KindOf(std::uint8_t type, std::uint8_t subtype) {
  for (std::uint8_t kind = 0; kind < kTypeKindCount; ++kind) {
    if (kKindCodes[kind].type == type && kKindCodes[kind].subtype == subtype) return static_cast<TTypeKind>(kind);
  }
  return kTypeKindCount;
}

bool TTypeSet::Contains(std::uint8_t type, std::uint8_t subtype) const {
  const TTypeKind kind = KindOf(type, subtype);
  // kTypeKindCount is rejected before the bit test, so it never selects a bit.
  return kind != kTypeKindCount && (bits_ & (std::uint32_t{1} << kind)) != 0;
}

std::string TTypeSet::Names() const {
  std::vector<std::string_view> names;
  for (std::uint8_t kind = 0; kind < kTypeKindCount; ++kind) {
    if ((bits_ & (std::uint32_t{1} << kind)) == 0) continue;
    // Expects FindFieldType to know every pair in kKindCodes, because its result is used without a
    // null check.
    names.push_back(FindFieldType(kKindCodes[kind].type, kKindCodes[kind].subtype)->displayName);
  }
  if (names.empty()) return "NULL";
  std::string text(names.front());
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Three names give "A, B or C", two give "A or B", and one gives just "A".
    text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace kura
