/*
 * Maps field type codes to the tool's type names and back, with the engine's FindFieldType as the
 * only source of types. Lookup by name scans a list of every known type, built once on first use.
 */
#include "tools/kura/field_type_names.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/storage/formats/names.h"

namespace kura::tool {
namespace {

// Given to any type whose display name is empty, so that such a type can still be named and found.
constexpr std::string_view kWideStringTypeName = "WideString";

std::string_view NameOf(const TFieldTypeInfo& type) {
  return type.displayName.empty() ? kWideStringTypeName : type.displayName;
}

// Every type the engine knows, found by asking it for each pair of codes once.
const std::vector<const TFieldTypeInfo*>& KnownTypes() {
  // Built once, on the first call, by probing all 256 × 256 type and subtype pairs. The list is in
  // type-then-subtype order, so a name shared by several types resolves to the first one.
  static const std::vector<const TFieldTypeInfo*> types = [] {
    std::vector<const TFieldTypeInfo*> found;
    constexpr unsigned kCodes = std::numeric_limits<std::uint8_t>::max() + 1U;
    for (unsigned type = 0; type < kCodes; ++type) {
      for (unsigned subtype = 0; subtype < kCodes; ++subtype) {
        const TFieldTypeInfo* info =
            FindFieldType(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(subtype));
        if (info != nullptr) found.push_back(info);
      }
    }
    return found;
  }();
  return types;
}

}  // namespace

std::string_view FieldTypeName(std::uint8_t type, std::uint8_t subtype) {
  const TFieldTypeInfo* info = FindFieldType(type, subtype);
  // An empty view for a pair the engine does not know.
  return info == nullptr ? std::string_view() : NameOf(*info);
}

const TFieldTypeInfo* FieldTypeNamed(std::string_view name) {
  const auto& types = KnownTypes();
  // Names are compared ignoring ASCII case, so "widestring" finds the same type as "WideString".
  const auto found =
      std::find_if(types.begin(), types.end(), [name](const TFieldTypeInfo* type) { return SameNameIgnoringCase(NameOf(*type), name); });
  return found == types.end() ? nullptr : *found;
}

}  // namespace kura::tool
