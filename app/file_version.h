#pragma once

#include <string>
#include <string_view>

namespace questlist {

// The short form of a four-part file version: its bytes 1, 3, 5 and 7 as "a.bcd"
// ("0.9.0.0" gives "0.900"). The bytes are taken as they stand, so parts of more than
// one digit are not handled; an empty version gives the empty text.
std::string FormatFileVersion(std::string_view version);

// The short form of the program's own version, set by the build.
std::string FileVersionText();

}  // namespace questlist
