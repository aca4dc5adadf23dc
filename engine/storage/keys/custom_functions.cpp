/*
 * Finds a definition by a case-ignoring scan in list order, so of duplicate names the first wins;
 * null when none matches.
 */
#include "engine/storage/keys/custom_functions.h"

#include <algorithm>

#include "engine/storage/formats/names.h"

namespace kura {

const TCustomFunctionDefinition* TCustomFunctions::Find(std::string_view name) const {
  const auto found =
      std::ranges::find_if(functions_, [&](const auto& function) { return SameNameIgnoringCase(function.name, name); });
  return found == functions_.end() ? nullptr : &*found;
}

}  // namespace kura
