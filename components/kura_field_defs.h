#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"
#include "platform/dataset/field_def.h"

namespace kura {

enum class TFieldCharCase : std::uint8_t { fcNoChange = 0, fcLowerCase = 1, fcUpperCase = 2 };

// A field definition of a table with what the engine stores beside the type: the default,
// minimum and maximum value texts, the description, the character case and the BLOB
// compression level.
class TKuraFieldDef : public platform::TFieldDef {
 public:
  const std::string& DefaultValue() const noexcept { return defaultValue_; }
  void SetDefaultValue(std::string_view value) { defaultValue_ = value; }
  const std::string& MinValue() const noexcept { return minValue_; }
  void SetMinValue(std::string_view value) { minValue_ = value; }
  const std::string& MaxValue() const noexcept { return maxValue_; }
  void SetMaxValue(std::string_view value) { maxValue_ = value; }
  const std::string& Description() const noexcept { return description_; }
  void SetDescription(std::string_view description) { description_ = description; }
  TFieldCharCase CharCase() const noexcept { return charCase_; }
  void SetCharCase(TFieldCharCase charCase) noexcept { charCase_ = charCase; }
  // 0 (none) to 9.
  std::uint8_t Compression() const noexcept { return compression_; }
  void SetCompression(std::uint8_t level) noexcept { compression_ = level; }

 private:
  std::string defaultValue_;
  std::string minValue_;
  std::string maxValue_;
  std::string description_;
  TFieldCharCase charCase_ = TFieldCharCase::fcNoChange;
  std::uint8_t compression_ = 0;
};

// The field definitions of a table component: every item is a TKuraFieldDef.
class TKuraFieldDefs : public platform::TFieldDefs {
 public:
  TKuraFieldDef& operator[](std::size_t index) const {
    return static_cast<TKuraFieldDef&>(platform::TFieldDefs::operator[](index));
  }

 protected:
  std::unique_ptr<platform::TFieldDef> NewFieldDef() const override { return std::make_unique<TKuraFieldDef>(); }
};

// Adds the definition of an engine field: name, number, framework type and size, required
// (never for AutoInc fields) and the stored extras.
TKuraFieldDef& AddFieldDefFromDescriptor(TKuraFieldDefs& defs, const TFieldDescriptor& field);

// The engine descriptor a new table gets for a definition, as field `number`: name cut to
// 60 characters, texts to 100; physical size and offset are left to the engine. A type
// without an engine type gives type 0, which the engine's table checks refuse.
TFieldDescriptor FieldDescriptorOf(const TKuraFieldDef& def, std::uint16_t number);

}  // namespace kura
