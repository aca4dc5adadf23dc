#pragma once

#include <string_view>

namespace kura::platform {

// Names of sessions, databases, tables, fields and indexes are compared without regard to
// the case of ASCII letters. The texts are cp932: the second byte of a double-byte
// character is compared as it is, even when it has the code of an ASCII letter.
bool SameNameIgnoringCase(std::string_view left, std::string_view right);

}  // namespace kura::platform
