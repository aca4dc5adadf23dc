/*
 * Maps field types to the size rules TFieldDef uses: the size a new definition starts with,
 * whether a type takes an explicit size, and whether its values are BLOBs.
 */
#include "platform/dataset/field_type.h"

namespace kura::platform {

std::int32_t DefaultFieldSize(TFieldType type) noexcept {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
      return 20;
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      return 16;
    case TFieldType::ftBCD:
      return 4;
    case TFieldType::ftArray:
      return 10;
    case TFieldType::ftGuid:
      return 38;
    default:
      return 0;
  }
}

// ftBCD and ftArray are absent: BCD sizes are checked separately as decimal places, and for
// ftArray SizeSuits rejects any nonzero size even though it starts at 10.
bool IsSizedFieldType(TFieldType type) noexcept {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftGuid:
      return true;
    default:
      return false;
  }
}

bool IsBlobFieldType(TFieldType type) noexcept {
  switch (type) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob:
      return true;
    default:
      return false;
  }
}

}  // namespace kura::platform
