#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/expr/exp_token.h"
#include "engine/storage/keys/field_value.h"

// Reading and writing the value of an expression node in the native encoding of the
// node's type, without touching its type, size or scale. None of them allocates unless a
// text outgrows the node's value buffer.
namespace kura {

// Integer types, Boolean, Date and Time as a 64-bit integer.
std::int64_t IntegerOf(const TExpToken& node);
// Any numeric or temporal value as a double (BCD with its places, Date a day number, Time
// and Timestamp milliseconds).
double DoubleOf(const TExpToken& node);
// A numeric value as a fixed-point BCD value; nullopt when it does not fit.
std::optional<TBcdValue> BcdOf(const TExpToken& node);
// A Date, Time or Timestamp as the milliseconds of a Timestamp (a Date at midnight).
double TimestampOf(const TExpToken& node);
// The node's text (Strings and Memo texts), empty when NULL.
std::string_view TextOf(const TExpToken& node);

// Stores a value for the node's type; false (and NULL) when it does not fit that type.
bool PutInteger(TExpToken& node, std::int64_t value);
bool PutDouble(TExpToken& node, double value);
bool PutBcd(TExpToken& node, TBcdValue value);
// Stores a text, cut to the node's size when it has one; an empty text is NULL.
void PutText(TExpToken& node, std::string_view text);
// The same for two texts joined; neither may lie in the node's own buffer.
void PutJoinedText(TExpToken& node, std::string_view first, std::string_view second);
void PutNull(TExpToken& node) noexcept;

// Copies `from` into `to`, converted to `to`'s type by the rules of assignment; NULL when
// it does not convert.
void AssignValue(TExpToken& to, const TExpToken& from);

// The node's value as the engine's value of a field of the node's type: NULL is
// std::monostate, a Memo or other BLOB value its text.
TFieldValue FieldValueOf(const TExpToken& node);
// A text value as a parameter of `subtype` takes it: trailing blanks dropped unless the
// text is fixed-width, and NULL (std::monostate) when empty. Other values stay as they are.
void TrimParameterText(TFieldValue& value, std::uint8_t subtype);
// Stores a value of any kind, converted to the node's type as AssignValue converts; a BLOB
// node takes texts only. False (and NULL) for a value that does not convert.
bool PutFieldValue(TExpToken& node, const TFieldValue& value);

}  // namespace kura
