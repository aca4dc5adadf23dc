/*
 * Applies the field-definition rules: a name is judged by its length and its first byte only,
 * reserved names by a case-insensitive match against the two system field names, and sizes against
 * the type table entry that FindFieldType returns.
 */
#include "engine/storage/formats/field_rules.h"

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

// Byte 255 lies outside this range, so a name beginning with it is refused.
constexpr unsigned char kFirstHighNameByte = 128;
constexpr unsigned char kLastHighNameByte = 254;

bool ValidFirstNameCharacter(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_' ||
         (byte >= kFirstHighNameByte && byte <= kLastHighNameByte);
}

}  // namespace

bool FieldNameWellFormed(std::string_view name) {
  return !name.empty() && name.size() <= kMaxFieldNameLength &&
         ValidFirstNameCharacter(static_cast<unsigned char>(name.front()));
}

bool IsReservedFieldName(std::string_view name) {
  return SameNameIgnoringCase(name, kRecordIDFieldName) || SameNameIgnoringCase(name, kRecordHashFieldName);
}

bool FieldSizesValid(const TFieldDescriptor& field) {
  const TFieldTypeInfo* type = FindFieldType(field.type, field.subtype);
  if (type == nullptr) return false;
  // For example a String of declared size 513 fails the 1 to 512 range, and a Date of size 4 fails
  // because it must be 0; for BCD any scale passes.
  const bool declaredSizeValid = type->HasDeclaredSize() ? type->DeclaredSizeAllowed(field.declaredSize)
                                                         : field.declaredSize == 0;
  return declaredSizeValid && (field.type == kTypeBcd || field.scale == 0);
}

}  // namespace kura
