#pragma once

#include <string>

namespace kura {

// A new random GUID (version 4) in the registry text form, upper-case hexadecimal in
// braces: "{4C1A2B3D-...}", 38 characters, as a GUID field holds it.
std::string NewGuidText();

}  // namespace kura
