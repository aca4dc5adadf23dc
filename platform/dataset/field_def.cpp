/*
 * Checks and builds field definitions: a size is validated against the definition's type, and the
 * collection appends definitions numbered by position and finds them by name through IndexOf.
 */
#include "platform/dataset/field_def.h"

#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"
#include "platform/text/name_compare.h"

namespace kura::platform {
namespace {

constexpr std::int32_t kMaxSizedFieldSize = 512;
constexpr std::int32_t kMaxBcdScale = 32;

bool SizeSuits(TFieldType type, std::int32_t size) {
  // Sized types take 1 to 512 and BCD takes 0 to 32 decimal places; every other type accepts no
  // nonzero size, so ftInteger with 4 fails.
  if (IsSizedFieldType(type)) return size >= 1 && size <= kMaxSizedFieldSize;
  if (type == TFieldType::ftBCD) return size >= 0 && size <= kMaxBcdScale;
  return false;
}

}  // namespace

void TFieldDef::SetDataType(TFieldType type) noexcept {
  dataType_ = type;
  // Any earlier size is replaced, so the type must be set before a size other than the default.
  size_ = DefaultFieldSize(type);
}

void TFieldDef::SetSize(std::int32_t size) {
  // 0 always passes, and so does any size while the type is ftUnknown; the check runs before the
  // store, so a rejected size leaves the old one.
  if (size != 0 && dataType_ != TFieldType::ftUnknown && !SizeSuits(dataType_, size)) {
    RaiseDatabaseError(kMsgInvalidFieldSize);
  }
  size_ = size;
}

void TFieldDef::SetRequired(bool required) noexcept {
  attributes_ = required ? (attributes_ | kFieldAttributeRequired) : (attributes_ & ~kFieldAttributeRequired);
}

TFieldDef& TFieldDefs::AddFieldDef() {
  items_.push_back(NewFieldDef());
  return *items_.back();
}

TFieldDef& TFieldDefs::Add(std::string_view name, TFieldType type, std::int32_t size, bool required) {
  std::unique_ptr<TFieldDef> def = NewFieldDef();
  def->SetName(name);
  def->SetDataType(type);
  // A rejected size raises here, before the push, so the collection is unchanged.
  def->SetSize(size);
  def->SetRequired(required);
  // Field numbers are 1-based positions: the first Add gives 1, the second 2, while AddFieldDef
  // leaves 0.
  def->SetFieldNo(static_cast<std::int32_t>(items_.size() + 1));
  items_.push_back(std::move(def));
  return *items_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const noexcept {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (SameNameIgnoringCase(items_[i]->Name(), name)) return static_cast<int>(i);
  }
  return -1;
}

TFieldDef& TFieldDefs::Find(std::string_view name) const {
  const int index = IndexOf(name);
  // The message names the name asked for, not a stored one.
  if (index < 0) RaiseDatabaseError(kMsgFieldNotFound, name);
  return *items_[static_cast<std::size_t>(index)];
}

}  // namespace kura::platform
