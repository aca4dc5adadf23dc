#pragma once

#include <exception>
#include <string>

namespace questlist {

// The UTF-8 message of an exception: database errors carry cp932 texts (table and field
// names, engine messages), every other error UTF-8 already.
std::string ErrorText(const std::exception& error);

}  // namespace questlist
