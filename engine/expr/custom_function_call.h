#pragma once

#include <string_view>

#include "engine/expr/exp_token.h"
#include "engine/storage/keys/custom_functions.h"

namespace kura {

// Requires an evaluated custom-function node (its arguments hold their values). Each
// argument is converted to its parameter's type (NULL when it does not convert; a text
// loses its trailing blanks unless fixed-width, and an empty one is NULL), the handler
// runs, and its value goes into `call` in the declared type, a text cut to the node's size
// on a character boundary. False when there is no definition or handler, or the handler
// gave no value, threw, or gave one that does not convert: the call is then NULL. A column
// argument without a correlation name is named after `tableName`.
bool CallCustomFunction(const TCustomFunctions& functions, TExpToken& call, std::string_view tableName);

}  // namespace kura
