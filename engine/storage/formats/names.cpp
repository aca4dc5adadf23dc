/*
 * Strips only leading and trailing spaces; a text of nothing but spaces yields an empty view.
 */
#include "engine/storage/formats/names.h"

namespace kura {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace kura
