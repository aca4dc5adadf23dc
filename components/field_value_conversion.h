#pragma once

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/field_value.h"
#include "platform/dataset/variant.h"

// Field values between the engine's kinds (TFieldValue) and the dataset framework's
// (TVariant). Dates: the engine counts days from 0001-01-01 (day 1) and milliseconds, the
// framework days from 1899-12-30 with the time as a fraction; wide strings are cp932 texts
// in the framework. BLOB values travel as their bytes and are read and written by the
// caller, not here.
namespace kura {

// The framework's value of an engine value (null stays null; a BLOB reference is null).
platform::TVariant ToVariant(const TFieldValue& value);

// The engine's value for `field` of a framework value already converted to the field
// class's kind (text, integer, float, boolean, date-time or bytes); null stays null.
// A kind the field cannot take raises the database error "Type mismatch for field '%s'".
TFieldValue ToFieldValue(const TFieldDescriptor& field, const platform::TVariant& value);

}  // namespace kura
