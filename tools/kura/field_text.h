#pragma once

#include <string>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/field_value.h"

// One field's value as a value text of the tab-separated format of `kura load` and
// `kura dump` (UTF-8, escaped; see docs/kura-text-format.md), and back.
//
// Values are those of TRecordFields::GetField and SetField, with one exception: the value
// of a BLOB, Memo or Graphic field is its content (TBytes; a Memo's cp932 text), to be
// moved through the BLOB API, or std::monostate for NULL.
namespace kura::tool {

// The value of `text` ("\N", escapes and all). EFieldTextError naming the field for a text
// the field's type does not read, for a character cp932 lacks in a cp932 text and for
// a text or byte string longer than the field; std::invalid_argument for a field of no
// known type.
TFieldValue TextToFieldValue(const TFieldDescriptor& field, std::string_view text);

// The escaped text of `value`, "\N" for NULL. EFieldTextError naming the field for a value
// with no text (a day number outside the years 1 to 9999, bytes that are no cp932 text);
// std::invalid_argument for a value of a kind the field cannot hold.
std::string FieldValueToText(const TFieldDescriptor& field, const TFieldValue& value);

}  // namespace kura::tool
