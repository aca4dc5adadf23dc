#pragma once

#include <string_view>

#include "platform/text/name_compare.h"

namespace kura {

// Names of tables, fields and indexes are compared without regard to the case of ASCII
// letters (the comparison the dataset framework uses too).
using platform::SameNameIgnoringCase;

// Without leading and trailing blanks (names are trimmed before they are stored).
std::string_view TrimBlanks(std::string_view text);

}  // namespace kura
