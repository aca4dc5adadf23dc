#pragma once

#include <cstdint>

namespace kura::platform {

// The dataset framework's field types. The numbers are fixed: the components translate
// engine types to and from them, and definitions are compared by them.
enum class TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
};

inline constexpr std::uint8_t kFieldTypeCount = 38;

// The size a new definition of the type starts with: the characters of strings, the bytes
// of byte fields, the decimal places of BCD, the elements of arrays; 0 for the others.
std::int32_t DefaultFieldSize(TFieldType type) noexcept;

// Types whose size the definition states (1 to 512): strings and byte fields.
bool IsSizedFieldType(TFieldType type) noexcept;

// Types whose values are kept as BLOBs.
bool IsBlobFieldType(TFieldType type) noexcept;

}  // namespace kura::platform
