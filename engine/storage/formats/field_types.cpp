/*
 * Holds the single table of valid type and subtype pairs, each with its declared-size range and
 * the two numbers from which TFieldTypeInfo::PhysicalSize computes the slot size. FindFieldType
 * returns a pointer into this static table, so the result stays valid for the life of the program.
 * The RecordHash subtype has no entry, so a lookup of Bytes with subtype 100 yields nullptr.
 */
#include "engine/storage/formats/field_types.h"

#include <algorithm>
#include <iterator>

namespace kura {
namespace {

// Worked sizes: a String of declared size 20 takes 1 + 20 x 1 = 21 bytes, a wide string of 256
// takes 1 + 256 x 2 = 513, and a GUID always 38 + 1 = 39.
constexpr std::uint16_t kMaxStringSize = 512;
constexpr std::uint16_t kMaxWideStringSize = 256;
constexpr std::uint16_t kGuidTextSize = 38;
// The characters of strings are followed by a terminating zero byte.
constexpr std::uint16_t kStringTerminatorSize = 1;
// Fixed-size types set both declared-size limits to 0, which is what HasDeclaredSize tests.
constexpr std::uint16_t kBlobReferenceSize = 8;
constexpr std::uint16_t kBcdSize = 34;

constexpr TFieldTypeInfo kFieldTypes[] = {
    {kTypeString, kSubtypeNone, "String", 1, kMaxStringSize, kStringTerminatorSize, 1},
    {kTypeString, kSubtypeFixedChar, "FixedChar", 1, kMaxStringSize, kStringTerminatorSize, 1},
    {kTypeString, kSubtypeWideString, "", 1, kMaxWideStringSize, kStringTerminatorSize, 2},
    {kTypeString, kSubtypeGuid, "GUID", kGuidTextSize, kGuidTextSize, kStringTerminatorSize, 1},
    {kTypeDate, kSubtypeNone, "Date", 0, 0, 4, 0},
    {kTypeBlob, kSubtypeNone, "BLOB", 0, 0, kBlobReferenceSize, 0},
    {kTypeBlob, kSubtypeMemo, "Memo", 0, 0, kBlobReferenceSize, 0},
    {kTypeBlob, kSubtypeGraphic, "Graphic", 0, 0, kBlobReferenceSize, 0},
    {kTypeBoolean, kSubtypeNone, "Boolean", 0, 0, 2, 0},
    {kTypeSmallInt, kSubtypeNone, "SmallInt", 0, 0, 2, 0},
    {kTypeInteger, kSubtypeNone, "Integer", 0, 0, 4, 0},
    {kTypeInteger, kSubtypeAutoInc, "AutoInc", 0, 0, 4, 0},
    {kTypeFloat, kSubtypeNone, "Float", 0, 0, 8, 0},
    {kTypeFloat, kSubtypeCurrency, "Currency", 0, 0, 8, 0},
    {kTypeBcd, kSubtypeNone, "BCD", 0, 0, kBcdSize, 0},
    {kTypeBytes, kSubtypeNone, "Bytes", 1, kMaxStringSize, 0, 1},
    {kTypeTime, kSubtypeNone, "Time", 0, 0, 4, 0},
    {kTypeTimestamp, kSubtypeNone, "Timestamp", 0, 0, 8, 0},
    {kTypeWord, kSubtypeNone, "Word", 0, 0, 2, 0},
    {kTypeVarBytes, kSubtypeNone, "VarBytes", 1, kMaxStringSize, 0, 1},
    {kTypeLargeInt, kSubtypeNone, "LargeInt", 0, 0, 8, 0},
};

}  // namespace

// Linear search; each type and subtype pair appears once, so the first match is the only one.
const TFieldTypeInfo* FindFieldType(std::uint8_t type, std::uint8_t subtype) {
  const auto found = std::find_if(std::begin(kFieldTypes), std::end(kFieldTypes), [&](const TFieldTypeInfo& info) {
    return info.type == type && info.subtype == subtype;
  });
  return found == std::end(kFieldTypes) ? nullptr : &*found;
}

}  // namespace kura
