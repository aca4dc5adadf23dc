#pragma once

#include <cstdint>
#include <string_view>

// The engine's field types: a type code and a subtype code per field, each type with
// its display name, its declared-size rule and its physical size in a record.
namespace kura {

inline constexpr std::uint8_t kTypeString = 1;
inline constexpr std::uint8_t kTypeDate = 2;
inline constexpr std::uint8_t kTypeBlob = 3;
inline constexpr std::uint8_t kTypeBoolean = 4;
inline constexpr std::uint8_t kTypeSmallInt = 5;
inline constexpr std::uint8_t kTypeInteger = 6;
inline constexpr std::uint8_t kTypeFloat = 7;
inline constexpr std::uint8_t kTypeBcd = 8;
inline constexpr std::uint8_t kTypeBytes = 9;
inline constexpr std::uint8_t kTypeTime = 10;
inline constexpr std::uint8_t kTypeTimestamp = 11;
inline constexpr std::uint8_t kTypeWord = 12;
inline constexpr std::uint8_t kTypeVarBytes = 15;
inline constexpr std::uint8_t kTypeLargeInt = 18;

inline constexpr std::uint8_t kSubtypeNone = 0;
inline constexpr std::uint8_t kSubtypeCurrency = 21;
inline constexpr std::uint8_t kSubtypeMemo = 22;
inline constexpr std::uint8_t kSubtypeGraphic = 26;
inline constexpr std::uint8_t kSubtypeAutoInc = 29;
inline constexpr std::uint8_t kSubtypeFixedChar = 31;
inline constexpr std::uint8_t kSubtypeWideString = 32;
inline constexpr std::uint8_t kSubtypeGuid = 50;
// Only the built-in RecordHash field has it.
inline constexpr std::uint8_t kSubtypeRecordHash = 100;

struct TFieldTypeInfo {
  std::uint8_t type;
  std::uint8_t subtype;
  // Empty for the wide string, which has no display name.
  std::string_view displayName;
  // The range of declared sizes; 0 to 0 for types without a declared size.
  std::uint16_t minDeclaredSize;
  std::uint16_t maxDeclaredSize;
  // Physical size = fixed part + declared size x bytes per declared unit.
  std::uint16_t fixedPhysicalSize;
  std::uint16_t bytesPerDeclaredUnit;

  bool HasDeclaredSize() const { return maxDeclaredSize != 0; }
  bool DeclaredSizeAllowed(std::uint16_t declaredSize) const {
    return declaredSize >= minDeclaredSize && declaredSize <= maxDeclaredSize;
  }
  std::uint16_t PhysicalSize(std::uint16_t declaredSize) const {
    return static_cast<std::uint16_t>(fixedPhysicalSize + declaredSize * bytesPerDeclaredUnit);
  }
};

// The type of a stored field; nullptr for a combination of codes that no field can have.
const TFieldTypeInfo* FindFieldType(std::uint8_t type, std::uint8_t subtype);

// BLOB fields (BLOB, Memo, Graphic) keep a reference to their value in the BLOB file.
constexpr bool IsBlobType(std::uint8_t type) { return type == kTypeBlob; }
// Integer fields whose values the table's AutoInc counter gives.
constexpr bool IsAutoIncType(std::uint8_t type, std::uint8_t subtype) {
  return type == kTypeInteger && subtype == kSubtypeAutoInc;
}

}  // namespace kura
