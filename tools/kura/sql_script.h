#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An SQL script cut into its statements: each ends at a ";" outside strings ('...'),
// quoted names ("..."), bracketed names ([...]) and comments (-- to the line end, /* */).
namespace kura::tool {

// One statement of a script, from its first character that is not blank or in a comment,
// without its ";"; positions count from 1, columns in bytes, as the engine counts them.
struct TScriptStatement {
  std::string text;
  std::int32_t line = 1;
  std::int32_t column = 1;
};

struct TSplitScript {
  // The statements ended by ";", in script order; those of only blanks and comments left out.
  std::vector<TScriptStatement> statements;
  // What follows the last ";" when it holds more than blanks and closed comments: a last
  // statement without its ";", or the start of one (an open string or comment included).
  std::optional<TScriptStatement> rest;
};

// Splits a script in the engine's cp932 (a double-byte character's second byte is never
// taken for a quote, a bracket or a ";"). Lines end at LF, CR LF or CR.
TSplitScript SplitScript(std::string_view cp932Script);

}  // namespace kura::tool
