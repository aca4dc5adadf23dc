/*
 * Converts field definitions in both directions between the engine's stored descriptors and the
 * framework's definitions. Types are mapped through data_type_mapping, and the texts are cut to
 * the engine's length limits when a descriptor is built.
 */
#include "components/kura_field_defs.h"

#include "components/data_type_mapping.h"
#include "engine/common/cp932_cut.h"
#include "engine/storage/formats/field_types.h"

namespace kura {

TKuraFieldDef& AddFieldDefFromDescriptor(TKuraFieldDefs& defs, const TFieldDescriptor& field) {
  auto& def = static_cast<TKuraFieldDef&>(defs.AddFieldDef());
  const TFrameworkFieldType type = FrameworkTypeOf(field);
  def.SetName(field.name);
  def.SetFieldNo(field.number);
  def.SetDataType(type.type);
  def.SetSize(type.size);
  // Cleared for AutoInc types even when the descriptor marks the field required.
  def.SetRequired(field.required && !IsAutoIncType(field.type, field.subtype));
  def.SetDefaultValue(field.defaultValue);
  def.SetMinValue(field.minValue);
  def.SetMaxValue(field.maxValue);
  def.SetDescription(field.description);
  // The stored byte is cast directly, so only 0, 1 and 2 name a TFieldCharCase value.
  def.SetCharCase(static_cast<TFieldCharCase>(field.charCase));
  def.SetCompression(field.compression);
  return def;
}

TFieldDescriptor FieldDescriptorOf(const TKuraFieldDef& def, std::uint16_t number) {
  TFieldDescriptor field;
  const TEngineFieldType type = EngineTypeOf(def.DataType());
  field.number = number;
  field.name = CutCp932(def.Name(), kMaxFieldNameLength);
  field.type = type.type;
  field.subtype = type.subtype;
  // A GUID always gets declared size 38, whatever the definition's Size.
  if (def.DataType() == platform::TFieldType::ftGuid) {
    field.declaredSize = 38;
  } else if (def.DataType() == platform::TFieldType::ftBCD) {
    field.scale = static_cast<std::uint8_t>(def.Size());
  } else if (platform::IsSizedFieldType(def.DataType())) {
    field.declaredSize = static_cast<std::uint16_t>(def.Size());
  }
  field.required = def.Required();
  field.defaultValue = CutCp932(def.DefaultValue(), kMaxConstantTextLength);
  field.minValue = CutCp932(def.MinValue(), kMaxConstantTextLength);
  field.maxValue = CutCp932(def.MaxValue(), kMaxConstantTextLength);
  field.description = CutCp932(def.Description(), kMaxFieldDescriptionLength);
  field.charCase = static_cast<std::uint8_t>(def.CharCase());
  field.compression = def.Compression();
  return field;
}

}  // namespace kura
