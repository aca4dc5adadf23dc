#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cutting a query's SQL text into single statements whose named parameters (":name")
// become the engine's "?" placeholders.
namespace kura {

// Where the next statement of a script starts: a byte offset and its line and column.
struct TScriptPosition {
  std::size_t offset = 0;
  std::int32_t line = 1;
  std::int32_t column = 1;
  friend bool operator==(const TScriptPosition&, const TScriptPosition&) = default;
};

struct TCutStatement {
  // From `from` (leading blanks and comments included, so that the parser's positions
  // count from there) to the ";" that ends it, without it; each parameter written as "?".
  std::string text;
  // The name of each "?" in order ("" for a ":" followed by no name).
  std::vector<std::string> placeholderNames;
  // After the ";" and the blanks and comments that follow it; the text's end without one.
  TScriptPosition next;
  // Something besides blanks and comments was cut.
  bool empty = true;
};

// Requires `from` to be a position a previous cut gave (or the text's start). Strings in
// single or double quotes and names in brackets are copied whole (":" and ";" inside them
// count for nothing), and so are comments ("--" to the line end, "/* */"). A parameter
// name is a double-quoted name (doubled quotes inside), a bracketed name, or the run of
// letters, digits and underscores after the ":".
TCutStatement CutStatement(std::string_view script, const TScriptPosition& from);

}  // namespace kura
