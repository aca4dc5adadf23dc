#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kura::tool {

// Options that ParseArguments does not take: an option that may be given several times,
// and a flag without a value. Each is removed from `arguments` (up to "--", which ends the
// options), so that what is left goes to ParseArguments.

// The values of every "--name VALUE" and "--name=VALUE", in order; EUsageError when the
// last one lacks its value.
std::vector<std::string> TakeOptionValues(std::vector<std::string>& arguments, std::string_view name);

// Whether "--name" was given (any number of times); "--name=VALUE" is a usage error.
bool TakeFlag(std::vector<std::string>& arguments, std::string_view name);

}  // namespace kura::tool
