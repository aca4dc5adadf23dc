#pragma once

#include <filesystem>

namespace questlist {

// The sample quest site installed with the program: "site" beside the executable (the
// build tree) or "../share/questlist/site" from it (an installed tree). Throws
// std::runtime_error naming both places when neither holds it.
std::filesystem::path SampleSiteFolder();

}  // namespace questlist
