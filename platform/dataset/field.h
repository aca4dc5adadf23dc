#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dataset/field_type.h"
#include "platform/dataset/variant.h"

namespace kura::platform {

class TDataSet;

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// One field of a dataset: typed access to the value it has in the dataset's active record,
// and how a display shows it. A field belongs to one dataset: persistent fields are made by
// the application and kept across opens, default fields are made from the field
// definitions at open and dropped at close. Each typed subclass keeps its values in one
// kind (text, integer, float, ...) and converts what it is given into it.
class TField {
 public:
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  const std::string& FieldName() const noexcept { return fieldName_; }
  void SetFieldName(std::string_view name);
  // The table's field number (1-based) once bound to a definition; 0 before.
  std::int32_t FieldNo() const noexcept { return fieldNo_; }
  TFieldType DataType() const noexcept { return dataType_; }
  // Characters of strings, bytes of byte fields, decimal places of BCD; 0 for the rest.
  std::int32_t Size() const noexcept { return size_; }
  void SetSize(std::int32_t size);
  // The position in the dataset's field list.
  std::size_t Index() const noexcept { return index_; }

  // The title a display shows: the label when set, else the field name.
  const std::string& DisplayLabel() const noexcept { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(std::string_view label) { displayLabel_ = label; }
  // Characters a display gives the field: the width when set, else the type's default.
  std::int32_t DisplayWidth() const noexcept { return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth(); }
  void SetDisplayWidth(std::int32_t width) noexcept { displayWidth_ = width; }
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment) noexcept { alignment_ = alignment; }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible) noexcept { visible_ = visible; }
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
  bool Required() const noexcept { return required_; }
  void SetRequired(bool required) noexcept { required_ = required; }

  // The value in the dataset's active record in the field's kind; null when the field
  // is null or the dataset shows no record. Needs a dataset.
  TVariant AsVariant() const;
  bool IsNull() const { return VarIsNull(AsVariant()); }
  std::string AsString() const;
  std::int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  // Stores a value, converted to the field's kind (an unconvertible one raises and stores
  // nothing); null clears the field. The dataset decides whether the record may change.
  void SetAsVariant(const TVariant& value);
  void SetAsString(std::string_view text) { SetAsVariant(std::string(text)); }
  void SetAsInteger(std::int64_t value) { SetAsVariant(value); }
  void SetAsFloat(double value) { SetAsVariant(value); }
  void SetAsBoolean(bool value) { SetAsVariant(value); }
  void SetAsDateTime(TDateTime value) { SetAsVariant(value); }
  void Clear() { SetAsVariant(std::monostate{}); }

  // Whether a definition of this type can be shown through this field's class.
  virtual bool SuitsType(TFieldType type) const noexcept = 0;

 protected:
  explicit TField(TFieldType type) noexcept : dataType_(type) {}

  // `value` (not null) in the field's own kind; raises when it cannot be converted.
  virtual TVariant ToOwnKind(const TVariant& value) const = 0;
  // The text of a value of the field's own kind.
  virtual std::string TextOf(const TVariant& value) const { return VariantToTextOf(value); }
  virtual std::int32_t DefaultDisplayWidth() const noexcept = 0;
  static std::string VariantToTextOf(const TVariant& value);

 private:
  friend class TDataSet;
  // Binding to the dataset that holds it and, at open, to its definition.
  void Attach(TDataSet* dataSet, std::size_t index) noexcept;
  void Bind(std::int32_t fieldNo, TFieldType type, std::int32_t size) noexcept;
  TDataSet& RequireDataSet() const;

  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  std::int32_t fieldNo_ = 0;
  TFieldType dataType_;
  std::int32_t size_ = 0;
  std::size_t index_ = 0;
  std::string displayLabel_;
  std::int32_t displayWidth_ = 0;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool visible_ = true;
  bool readOnly_ = false;
  bool required_ = false;
};

}  // namespace kura::platform
