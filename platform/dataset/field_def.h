#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/field_type.h"

namespace kura::platform {

// Bits of a field definition's attribute set.
inline constexpr std::uint8_t kFieldAttributeHidden = 1 << 0;
inline constexpr std::uint8_t kFieldAttributeReadOnly = 1 << 1;
inline constexpr std::uint8_t kFieldAttributeRequired = 1 << 2;

// The definition of one field of a dataset: what its field object is made from.
class TFieldDef {
 public:
  TFieldDef() = default;
  virtual ~TFieldDef() = default;
  TFieldDef(const TFieldDef&) = delete;
  TFieldDef& operator=(const TFieldDef&) = delete;

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  // The 1-based position of the field in its table; 0 for none.
  std::int32_t FieldNo() const noexcept { return fieldNo_; }
  void SetFieldNo(std::int32_t fieldNo) noexcept { fieldNo_ = fieldNo; }

  TFieldType DataType() const noexcept { return dataType_; }
  // Also sets Size to the default size of the type (DefaultFieldSize).
  void SetDataType(TFieldType type) noexcept;
  std::int32_t Size() const noexcept { return size_; }
  // Checked against a known type unless 0: 1 to 512 for strings and byte fields, at most
  // 32 for BCD, 0 only for every other type; else raises "項目の大きさが不正です".
  void SetSize(std::int32_t size);

  std::uint8_t Attributes() const noexcept { return attributes_; }
  void SetAttributes(std::uint8_t attributes) noexcept { attributes_ = attributes; }
  bool Required() const noexcept { return (attributes_ & kFieldAttributeRequired) != 0; }
  void SetRequired(bool required) noexcept;

 private:
  std::string name_;
  std::int32_t fieldNo_ = 0;
  TFieldType dataType_ = TFieldType::ftUnknown;
  std::int32_t size_ = 0;
  std::uint8_t attributes_ = 0;
};

// The field definitions of a dataset, in field order. Names are found without regard to
// case. The collection owns its items; a derived collection makes items of its own class.
class TFieldDefs {
 public:
  TFieldDefs() = default;
  virtual ~TFieldDefs() = default;
  TFieldDefs(const TFieldDefs&) = delete;
  TFieldDefs& operator=(const TFieldDefs&) = delete;

  std::size_t Count() const noexcept { return items_.size(); }
  TFieldDef& operator[](std::size_t index) const { return *items_.at(index); }
  // A new empty definition at the end.
  TFieldDef& AddFieldDef();
  // A new definition at the end with the type's size checked (SetSize) and the field
  // number its position.
  TFieldDef& Add(std::string_view name, TFieldType type, std::int32_t size = 0, bool required = false);
  // The position of the named definition, or -1.
  int IndexOf(std::string_view name) const noexcept;
  // The named definition; raises "項目 '%s' が見つかりません" when there is none.
  TFieldDef& Find(std::string_view name) const;
  void Clear() noexcept { items_.clear(); }

 protected:
  // The item AddFieldDef appends.
  virtual std::unique_ptr<TFieldDef> NewFieldDef() const { return std::make_unique<TFieldDef>(); }

 private:
  std::vector<std::unique_ptr<TFieldDef>> items_;
};

}  // namespace kura::platform
