#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/field_type.h"
#include "platform/dataset/variant.h"

namespace kura {

// A named value handed to or from the engine: a query's parameter or a custom function's
// argument. Setting a value binds the parameter.
class TKuraParam {
 public:
  TKuraParam(std::string name, platform::TFieldType dataType) : name_(std::move(name)), dataType_(dataType) {}

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  platform::TFieldType DataType() const noexcept { return dataType_; }
  void SetDataType(platform::TFieldType type) noexcept { dataType_ = type; }
  const platform::TVariant& Value() const noexcept { return value_; }
  void SetValue(platform::TVariant value) {
    value_ = std::move(value);
    bound_ = true;
  }
  // Typed values; a parameter of unknown type takes the type of the value.
  void SetAsString(std::string text) { SetTyped(platform::TFieldType::ftString, std::move(text)); }
  void SetAsInteger(std::int64_t number) { SetTyped(platform::TFieldType::ftInteger, number); }
  void SetAsFloat(double number) { SetTyped(platform::TFieldType::ftFloat, number); }
  void SetAsBoolean(bool flag) { SetTyped(platform::TFieldType::ftBoolean, flag); }
  void SetAsDateTime(platform::TDateTime stamp) { SetTyped(platform::TFieldType::ftDateTime, stamp); }
  void Clear() { SetValue({}); }
  bool IsNull() const noexcept { return platform::VarIsNull(value_); }
  bool Bound() const noexcept { return bound_; }
  void SetBound(bool bound) noexcept { bound_ = bound; }

 private:
  void SetTyped(platform::TFieldType type, platform::TVariant value) {
    if (dataType_ == platform::TFieldType::ftUnknown) dataType_ = type;
    SetValue(std::move(value));
  }

  std::string name_;
  platform::TFieldType dataType_;
  platform::TVariant value_{};
  bool bound_ = false;
};

// Parameters in order; names are compared without regard to case.
class TKuraParams {
 public:
  TKuraParam& CreateParam(std::string name, platform::TFieldType dataType);
  std::size_t Count() const noexcept { return params_.size(); }
  // Requires index < Count().
  TKuraParam& operator[](std::size_t index) const { return *params_[index]; }
  // The first parameter of that name, or null.
  TKuraParam* FindParam(std::string_view name) const;
  // The first parameter of that name; none raises "パラメータ '%s' が見つかりません".
  TKuraParam& ParamByName(std::string_view name) const;
  void Clear() noexcept { params_.clear(); }
  // Copies of every parameter of `source` (name, type, value, bound flag).
  void Assign(const TKuraParams& source);

 private:
  std::vector<std::unique_ptr<TKuraParam>> params_;
};

}  // namespace kura
