#pragma once

#include <cstdint>

#include "engine/storage/keys/field_value.h"

namespace kura {

// Whether a stored field value is the value looked for. Texts (cp932 and wide) may be
// compared without regard to case (cp932 under the table's locale, wide texts by Unicode
// case folding) and as a prefix (`partial`); every other value must be equal, null only
// to null.
bool FieldValueMatches(const TFieldValue& stored, const TFieldValue& wanted, std::uint32_t localeId,
                       bool caseInsensitive, bool partial);

}  // namespace kura
