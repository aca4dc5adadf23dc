/*
 * Token helpers shared by clause parsers: testing for a name token, reading one, and stripping
 * CR/LF from text.
 */
#include "engine/sql/sql_tokens.h"

#include "engine/storage/formats/names.h"

namespace kura {

bool IsNameToken(const TExpressionParser& parser) {
  const int type = parser.TokenType();
  return type == kTokenIdentifier || type == kTokenBracketedName || type == kTokenQuotedName;
}

std::string ReadName(TExpressionParser& parser, std::string_view what) {
  if (!IsNameToken(parser)) parser.RaiseExpected(what);
  // The text is taken before NextToken moves past the name.
  std::string name(TrimBlanks(parser.TokenText()));
  parser.NextToken();
  return name;
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string result(text);
  std::erase_if(result, [](char c) { return c == '\r' || c == '\n'; });
  return result;
}

}  // namespace kura
