/*
 * Hands every read and write of a field's value to its dataset's GetFieldData and SetFieldData,
 * and the typed getters convert the variant returned. Name and size may change only while the
 * dataset is not active.
 */
#include "platform/dataset/field.h"

#include "platform/dataset/data_set.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"
#include "platform/dataset/variant_convert.h"

namespace kura::platform {

void TField::SetFieldName(std::string_view name) {
  if (dataSet_ != nullptr && dataSet_->Active()) RaiseDatabaseError(kMsgDataSetOpen);
  fieldName_ = name;
}

void TField::SetSize(std::int32_t size) {
  if (dataSet_ != nullptr && dataSet_->Active()) RaiseDatabaseError(kMsgDataSetOpen);
  size_ = size;
}

void TField::Attach(TDataSet* dataSet, std::size_t index) noexcept {
  dataSet_ = dataSet;
  index_ = index;
}

void TField::Bind(std::int32_t fieldNo, TFieldType type, std::int32_t size) noexcept {
  fieldNo_ = fieldNo;
  dataType_ = type;
  size_ = size;
}

TDataSet& TField::RequireDataSet() const {
  // Raises with the field's name when no dataset is attached, so value access on a detached field
  // fails with a database error.
  if (dataSet_ == nullptr) RaiseDatabaseError(kMsgFieldUnbound, fieldName_);
  return *dataSet_;
}

std::string TField::VariantToTextOf(const TVariant& value) { return VariantToText(value); }

TVariant TField::AsVariant() const { return RequireDataSet().GetFieldData(*this); }

std::string TField::AsString() const {
  const TVariant value = AsVariant();
  // A null value gives an empty string instead of going through TextOf.
  return VarIsNull(value) ? std::string() : TextOf(value);
}

std::int64_t TField::AsInteger() const { return VariantToInteger(AsVariant()); }
double TField::AsFloat() const { return VariantToFloat(AsVariant()); }
bool TField::AsBoolean() const { return VariantToBoolean(AsVariant()); }
TDateTime TField::AsDateTime() const { return VariantToDateTime(AsVariant()); }

void TField::SetAsVariant(const TVariant& value) {
  TDataSet& dataSet = RequireDataSet();
  // Null passes unconverted, so Clear works for every kind. Other values go through ToOwnKind
  // first, so a failed conversion raises before the dataset is called.
  dataSet.SetFieldData(*this, VarIsNull(value) ? value : ToOwnKind(value));
}

}  // namespace kura::platform
