#pragma once

#include <cstdint>

#include "engine/storage/formats/field_descriptor.h"
#include "platform/dataset/field_type.h"

// The translation between the engine's field types (type and subtype codes) and the
// dataset framework's field types, both ways.
namespace kura {

struct TFrameworkFieldType {
  platform::TFieldType type = platform::TFieldType::ftUnknown;
  // The declared size of strings and byte fields, the scale of BCD; 0 for the rest.
  std::int32_t size = 0;
  friend bool operator==(const TFrameworkFieldType&, const TFrameworkFieldType&) = default;
};

struct TEngineFieldType {
  // 0 when the framework type has no engine type.
  std::uint8_t type = 0;
  std::uint8_t subtype = 0;
  friend bool operator==(const TEngineFieldType&, const TEngineFieldType&) = default;
};

// The framework type and size of an engine field (unknown for codes no field has).
TFrameworkFieldType FrameworkTypeOf(std::uint8_t type, std::uint8_t subtype, std::uint16_t declaredSize,
                                    std::uint8_t scale) noexcept;
inline TFrameworkFieldType FrameworkTypeOf(const TFieldDescriptor& field) noexcept {
  return FrameworkTypeOf(field.type, field.subtype, field.declaredSize, field.scale);
}

// The engine type and subtype of a framework type.
TEngineFieldType EngineTypeOf(platform::TFieldType type) noexcept;

}  // namespace kura
