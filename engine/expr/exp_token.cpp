/*
 * Implements the expression node's copying, comparison and typed value storage. Each node owns a
 * zero-filled byte buffer of at least kMinValueCapacity bytes. The typed setters write a
 * native-encoded value into it and record its type, size and null flag. Clone copies a whole
 * subtree, CopyValueFrom moves a value together with its type between nodes, and SameAs compares
 * two nodes by structure and, for constants, by value.
 */
#include "engine/expr/exp_token.h"

#include <algorithm>
#include <cstring>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"

namespace kura {

TExpToken::TExpToken() : value_(kMinValueCapacity, 0) {}

std::unique_ptr<TExpToken> TExpToken::Clone() const {
  auto copy = std::make_unique<TExpToken>();
  copy->text = text;
  copy->kind = kind;
  copy->op = op;
  copy->columnName = columnName;
  copy->sourceField = sourceField;
  copy->correlationName = correlationName;
  copy->ownerQuery = ownerQuery;
  copy->subQuery = subQuery;
  copy->prefixLength = prefixLength;
  copy->sameCase = sameCase;
  copy->caseInsensitive = caseInsensitive;
  copy->line = line;
  copy->column = column;
  copy->sourceStart = sourceStart;
  copy->sourceEnd = sourceEnd;
  // Children are cloned recursively, so each copy owns its own subtree.
  copy->CopyValueFrom(*this);
  if (left) copy->left = left->Clone();
  if (right) copy->right = right->Clone();
  copy->arguments.reserve(arguments.size());
  for (const auto& argument : arguments) copy->arguments.push_back(argument->Clone());
  return copy;
}

void TExpToken::SetValueCapacity(std::size_t size) {
  // Can shrink as well as grow: a 4,000-byte buffer asked for 2,000 becomes 2,000, while a request
  // for 10 becomes 1,016. resize keeps the leading bytes.
  if (size == value_.size()) return;
  value_.resize(std::max(size, kMinValueCapacity), 0);
}

void TExpToken::CopyValueFrom(const TExpToken& other) {
  // Only grows. std::copy writes all of other's bytes, which needs this buffer to be at least as
  // large; any bytes beyond that keep their old contents.
  if (value_.size() < other.value_.size()) SetValueCapacity(other.value_.size());
  std::copy(other.value_.begin(), other.value_.end(), value_.begin());
  isNull = other.isNull;
  TakeTypeOf(other);
}

void TExpToken::TakeTypeOf(const TExpToken& other) noexcept {
  dataType = other.dataType;
  subtype = other.subtype;
  size = other.size;
  scale = other.scale;
}

bool TExpToken::SameAs(const TExpToken& other) const {
  if (kind != other.kind || op != other.op || !SameNameIgnoringCase(columnName, other.columnName) ||
      correlationName != other.correlationName || prefixLength != other.prefixLength || sameCase != other.sameCase ||
      dataType != other.dataType || subtype != other.subtype || size != other.size || scale != other.scale) {
    return false;
  }
  // Non-constant nodes match on structure alone; their current values are not compared.
  if (kind != TNodeKind::nkConstant) return true;
  if (isNull != other.isNull) return false;
  // Only the first size bytes are compared, and a negative size counts as 0.
  const auto bytes = static_cast<std::size_t>(std::max(size, 0));
  return bytes <= value_.size() && bytes <= other.value_.size() &&
         std::equal(value_.begin(), value_.begin() + static_cast<std::ptrdiff_t>(bytes), other.value_.begin());
}

void TExpToken::SetStringValue(std::string_view text) {
  // One extra byte holds the terminating zero.
  SetValueCapacity(text.size() + 1);
  std::ranges::copy(text, value_.begin());
  value_[text.size()] = 0;
  dataType = kTypeString;
  size = static_cast<std::int32_t>(text.size() + 1);
  isNull = false;
}

void TExpToken::SetBooleanValue(bool value) {
  // Booleans are 1 or 0 as a 16-bit little-endian value.
  WriteLE<std::uint16_t>(value_.data(), value ? 1 : 0);
  dataType = kTypeBoolean;
  size = 2;
  isNull = false;
}

void TExpToken::SetIntegerValue(std::int32_t value) {
  WriteLE<std::int32_t>(value_.data(), value);
  dataType = kTypeInteger;
  size = 4;
  isNull = false;
}

void TExpToken::SetLargeIntValue(std::int64_t value) {
  WriteLE<std::int64_t>(value_.data(), value);
  dataType = kTypeLargeInt;
  size = 8;
  isNull = false;
}

void TExpToken::SetFloatValue(double value) {
  std::memcpy(value_.data(), &value, sizeof value);
  dataType = kTypeFloat;
  size = 8;
  isNull = false;
}

std::string_view TExpToken::StringValue() const {
  const auto* begin = reinterpret_cast<const char*>(value_.data());
  // strnlen stops at the buffer's end if no zero byte is present.
  return {begin, ::strnlen(begin, value_.size())};
}

}  // namespace kura
