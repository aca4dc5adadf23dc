#pragma once

#include <string>
#include <string_view>

#include "engine/expr/expression_parser.h"

// Small readings of the statement's tokens that several clauses share.
namespace kura {

// The current token is a name: an identifier, a bracketed or a double-quoted name.
bool IsNameToken(const TExpressionParser& parser);

// Requires a name token (else an expected-error with `what`) and returns its text, trimmed.
std::string ReadName(TExpressionParser& parser, std::string_view what);

// `text` without its CR and LF characters.
std::string WithoutLineBreaks(std::string_view text);

}  // namespace kura
