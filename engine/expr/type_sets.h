#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/formats/field_types.h"

// Sets of field types for the operand checks of expressions, over the twenty named kinds
// (a type with its subtype) in the order in which messages list them.
namespace kura {

enum TTypeKind : std::uint8_t {
  tkFixedChar,
  tkGuid,
  tkString,
  tkBytes,
  tkVarBytes,
  tkBoolean,
  tkSmallInt,
  tkWord,
  tkAutoInc,
  tkInteger,
  tkLargeInt,
  tkCurrency,
  tkFloat,
  tkBcd,
  tkDate,
  tkTime,
  tkTimestamp,
  tkMemo,
  tkGraphic,
  tkBlob,
  kTypeKindCount,
};

class TTypeSet {
 public:
  constexpr TTypeSet() = default;
  template <typename... Kinds>
  static constexpr TTypeSet Of(Kinds... kinds) {
    TTypeSet set;
    ((set.bits_ |= std::uint32_t{1} << kinds), ...);
    return set;
  }

  constexpr TTypeSet operator|(TTypeSet other) const { return FromBits(bits_ | other.bits_); }
  constexpr TTypeSet operator-(TTypeSet other) const { return FromBits(bits_ & ~other.bits_); }
  constexpr bool Empty() const { return bits_ == 0; }
  // Whether a value of that type and subtype belongs to the set (types outside the twenty
  // kinds, such as wide strings, belong to none).
  bool Contains(std::uint8_t type, std::uint8_t subtype) const;
  // "FixedChar, GUID or String": the kinds' names joined by ", " and the last two by
  // " or "; "NULL" for the empty set.
  std::string Names() const;

 private:
  static constexpr TTypeSet FromBits(std::uint32_t bits) {
    TTypeSet set;
    set.bits_ = bits;
    return set;
  }
  std::uint32_t bits_ = 0;
};

// Date, Time and Timestamp, whatever the subtype.
constexpr bool IsTemporalType(std::uint8_t type) {
  return type == kTypeDate || type == kTypeTime || type == kTypeTimestamp;
}

// The kind of a type and subtype; kTypeKindCount for none.
TTypeKind KindOf(std::uint8_t type, std::uint8_t subtype);

inline constexpr TTypeSet kIntegerTypes = TTypeSet::Of(tkSmallInt, tkWord, tkAutoInc, tkInteger, tkLargeInt);
inline constexpr TTypeSet kNumericTypes = kIntegerTypes | TTypeSet::Of(tkCurrency, tkFloat, tkBcd);
inline constexpr TTypeSet kCharacterTypes = TTypeSet::Of(tkFixedChar, tkGuid, tkString, tkMemo);
inline constexpr TTypeSet kTemporalTypes = TTypeSet::Of(tkDate, tkTime, tkTimestamp);
inline constexpr TTypeSet kStringTypes = TTypeSet::Of(tkFixedChar, tkGuid, tkString);
inline constexpr TTypeSet kBlobTypes = TTypeSet::Of(tkMemo, tkGraphic, tkBlob);
inline constexpr TTypeSet kBinaryTypes = TTypeSet::Of(tkBytes, tkVarBytes);
inline constexpr TTypeSet kAllTypes = kStringTypes | kBinaryTypes | kNumericTypes | kTemporalTypes | kBlobTypes |
                                      TTypeSet::Of(tkBoolean);

}  // namespace kura
