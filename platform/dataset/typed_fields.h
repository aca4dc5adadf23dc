#pragma once

#include <memory>

#include "platform/dataset/field.h"

// The field classes, one per kind of value. Each takes any value its kind can be
// converted from (see variant_convert.h).
namespace kura::platform {

// Texts: string, fixed char, wide string and GUID fields. Left-aligned, as wide as their size.
class TStringField : public TField {
 public:
  explicit TStringField(TFieldType type = TFieldType::ftString) noexcept : TField(type) {}
  bool SuitsType(TFieldType type) const noexcept override;

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override { return Size(); }
};

// Whole numbers: small integer, integer, word, auto-increment and large integer fields.
// Right-aligned; floats are rounded to the nearest.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(TFieldType type = TFieldType::ftInteger) noexcept;
  bool SuitsType(TFieldType type) const noexcept override;

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override;
};

// Floating and decimal numbers: float, currency and BCD fields. Right-aligned.
class TFloatField : public TField {
 public:
  explicit TFloatField(TFieldType type = TFieldType::ftFloat) noexcept;
  bool SuitsType(TFieldType type) const noexcept override;

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override { return 10; }
};

class TBooleanField : public TField {
 public:
  TBooleanField() noexcept : TField(TFieldType::ftBoolean) {}
  bool SuitsType(TFieldType type) const noexcept override { return type == TFieldType::ftBoolean; }

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override { return 5; }
};

// Dates, times and both: the text shows the parts the type has.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TFieldType type = TFieldType::ftDateTime) noexcept : TField(type) {}
  bool SuitsType(TFieldType type) const noexcept override;

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::string TextOf(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override;
};

// Raw bytes of fixed or varying length.
class TBytesField : public TField {
 public:
  explicit TBytesField(TFieldType type = TFieldType::ftBytes) noexcept : TField(type) {}
  bool SuitsType(TFieldType type) const noexcept override;

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override { return Size(); }
};

// BLOB values (binary, memo, graphic, ...) as one text of bytes.
class TBlobField : public TField {
 public:
  explicit TBlobField(TFieldType type = TFieldType::ftBlob) noexcept : TField(type) {}
  bool SuitsType(TFieldType type) const noexcept override { return IsBlobFieldType(type); }

 protected:
  TVariant ToOwnKind(const TVariant& value) const override;
  std::int32_t DefaultDisplayWidth() const noexcept override { return 10; }
};

// The field object a definition of `type` gets by default; null for the types no field
// class shows (ADT, arrays, references, nested datasets, cursors, variants, interfaces).
std::unique_ptr<TField> CreateFieldOfType(TFieldType type);

}  // namespace kura::platform
