// Scanning: tokens, their positions and texts, and the parse errors.
#include <algorithm>
#include <tuple>

#include "engine/expr/expression_parser.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kLineFeed = '\n';

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Byte 255 is left out, so it becomes a one-byte token in NextToken.
bool StartsIdentifier(unsigned char c) {
  // Bytes 128-254 start identifiers so that double-byte names need no quoting.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}

// Digits and ! $ @ may follow the first character. So a1$ is one identifier, while 1a scans as the
// number 1 followed by the identifier a.
bool ContinuesIdentifier(unsigned char c) {
  return StartsIdentifier(c) || IsDigit(c) || c == '!' || c == '$' || c == '@';
}

}  // namespace

// The error code and statement name are fixed for every error this parser raises. The statement
// name ends each message after " in ".
TExpressionParser::TExpressionParser(TEngineErrors& errors, std::uint16_t errorCode, std::string statementName)
    : errors_(errors), errorCode_(errorCode), statementName_(std::move(statementName)) {}

// Affects only the database and table fields of errors raised later.
void TExpressionParser::SetNames(std::string database, std::string table) {
  database_ = std::move(database);
  table_ = std::move(table);
}

// Copies the text and resets scanning to its start. startLine and startColumn place the text
// inside a larger statement so errors report positions there. The token type is set to end until
// the first NextToken call.
void TExpressionParser::Load(std::string_view text, std::int32_t startLine, std::int32_t startColumn) {
  text_.assign(text);
  tokenStart_ = tokenEnd_ = previousTokenEnd_ = 0;
  tokenType_ = kTokenEnd;
  line_ = tokenLine_ = startLine;
  lineStart_ = 0;
  columnBase_ = tokenColumn_ = startColumn;
}

unsigned char TExpressionParser::CharAt(std::size_t offset) const noexcept {
  // The text ends at its end or at a zero byte, as a zero-terminated copy would.
  return offset < text_.size() ? static_cast<unsigned char>(text_[offset]) : 0;
}

// Columns on later lines count from 1; only the first line is offset by startColumn.
void TExpressionParser::StartLine(std::size_t next) noexcept {
  ++line_;
  lineStart_ = next;
  columnBase_ = 1;
}

// With startColumn 5, offset 3 on the first line is column 8. On a later line, the first character
// after the break is column 1.
std::int32_t TExpressionParser::ColumnAt(std::size_t offset) const noexcept {
  return static_cast<std::int32_t>(offset - lineStart_) + columnBase_;
}

// Advances tokenEnd_ past blanks and comments, counting CR LF as one line break. A -- comment runs
// to the line break but leaves the break itself for the blank branch to count.
void TExpressionParser::SkipBlanksAndComments() {
  std::size_t& position = tokenEnd_;
  for (;;) {
    const unsigned char c = CharAt(position);
    // Every byte from 1 to 32 counts as a blank, space and tab included; zero is the end of the
    // text.
    if (c >= 1 && c <= 32) {
      ++position;
      if (c == kCarriageReturn && CharAt(position) == kLineFeed) ++position;
      if (c == kCarriageReturn || c == kLineFeed) StartLine(position);
    } else if (c == '-' && CharAt(position + 1) == '-') {
      while (CharAt(position) != 0 && CharAt(position) != kCarriageReturn && CharAt(position) != kLineFeed) ++position;
    } else if (c == '/' && CharAt(position + 1) == '*') {
      tokenStart_ = position;
      tokenLine_ = line_;
      tokenColumn_ = ColumnAt(position);
      position += 2;
      // Line breaks inside the comment still advance the line count, so later tokens keep correct
      // positions.
      while (!(CharAt(position) == '*' && CharAt(position + 1) == '/')) {
        const unsigned char inner = CharAt(position);
        if (inner == 0) RaiseUnclosed('/');
        ++position;
        if (inner == kCarriageReturn && CharAt(position) == kLineFeed) ++position;
        if (inner == kCarriageReturn || inner == kLineFeed) StartLine(position);
      }
      position += 2;
    } else {
      return;
    }
  }
}

// Records the start, line and column of the next token and returns its type. The type is a kToken
// constant, or the byte itself for anything else, so ( returns '(' and <= arrives as two tokens.
int TExpressionParser::NextToken() {
  previousTokenEnd_ = tokenEnd_;
  SkipBlanksAndComments();
  tokenStart_ = tokenEnd_;
  tokenLine_ = line_;
  tokenColumn_ = ColumnAt(tokenStart_);
  std::size_t& end = tokenEnd_;
  const unsigned char c = CharAt(end);
  // The end of the text, or an embedded zero byte, gives an end token of length zero.
  if (c == 0) {
    tokenType_ = kTokenEnd;
  } else if (StartsIdentifier(c)) {
    while (ContinuesIdentifier(CharAt(end))) ++end;
    tokenType_ = kTokenIdentifier;
  } else if (c == '[') {
    ++end;
    while (CharAt(end) != ']') {
      const unsigned char inner = CharAt(end);
      if (inner == 0 || inner == kCarriageReturn || inner == kLineFeed) RaiseUnclosed(']');
      ++end;
    }
    ++end;
    tokenType_ = kTokenBracketedName;
  } else if (c == '\'') {
    ScanQuoted('\'', '\'');
    tokenType_ = kTokenString;
  } else if (c == '"') {
    ScanQuoted('"', '"');
    tokenType_ = kTokenQuotedName;
  } else if (c == '#') {
    ++end;
    while (IsDigit(CharAt(end))) ++end;
    tokenType_ = kTokenCharacterCode;
  } else if (IsDigit(c) || (c == '.' && IsDigit(CharAt(end + 1)))) {
    ScanNumber();
  } else {
    // Each operator character is its own one-byte token whose type is the byte.
    ++end;
    tokenType_ = c;
  }
  return tokenType_;
}

// Scans one token ahead and restores every scanning field, so the current token is unchanged.
// ParseAdditive uses it to see whether a second | follows the first.
int TExpressionParser::PeekTokenType() {
  const auto saved = std::tuple(tokenStart_, tokenEnd_, previousTokenEnd_, tokenType_, line_, lineStart_, columnBase_,
                                tokenLine_, tokenColumn_);
  const int next = NextToken();
  std::tie(tokenStart_, tokenEnd_, previousTokenEnd_, tokenType_, line_, lineStart_, columnBase_, tokenLine_,
           tokenColumn_) = saved;
  return next;
}

// Stops after the closing quote. Doubled quotes stay in the source for TokenText to undouble, so
// 'it''s' is a single seven-byte token.
void TExpressionParser::ScanQuoted(unsigned char quote, char missing) {
  std::size_t& end = tokenEnd_;
  ++end;
  for (;;) {
    const unsigned char inner = CharAt(end);
    if (inner == 0 || inner == kCarriageReturn || inner == kLineFeed) RaiseUnclosed(missing);
    ++end;
    if (inner != quote) continue;
    // A doubled quote stands for one; a single one closes.
    if (CharAt(end) != quote) return;
    ++end;
  }
}

// Greedy: it takes any mix of digits, ., E and a sign right after E. So 1.2.3 becomes one Float
// token, which ParseNumber then rejects.
void TExpressionParser::ScanNumber() {
  std::size_t& end = tokenEnd_;
  bool isFloat = false;
  for (;;) {
    const unsigned char c = CharAt(end);
    const unsigned char previous = end > tokenStart_ ? CharAt(end - 1) : 0;
    if (IsDigit(c)) {
      ++end;
    } else if (c == '.' || c == 'E' || c == 'e') {
      isFloat = true;
      ++end;
    } else if ((c == '+' || c == '-') && (previous == 'E' || previous == 'e')) {
      ++end;
    } else {
      break;
    }
  }
  tokenType_ = isFloat ? kTokenFloat : kTokenInteger;
}

// Only identifier tokens match, so a quoted or bracketed AND is never taken as a keyword.
bool TExpressionParser::TokenIs(std::string_view word) const {
  if (tokenType_ != kTokenIdentifier) return false;
  return SameNameIgnoringCase(TokenSource(), word);
}

bool TExpressionParser::SkipChar(char code) {
  if (!TokenIsChar(code)) return false;
  NextToken();
  return true;
}

void TExpressionParser::RequireChar(char code) {
  if (!SkipChar(code)) RaiseCharacter(code);
}

void TExpressionParser::RequireWord(std::string_view word) {
  if (!TokenIs(word)) RaiseExpected(word);
  NextToken();
}

// A view into text_, valid until the next Load replaces the text.
std::string_view TExpressionParser::TokenSource() const {
  return std::string_view(text_).substr(tokenStart_, tokenEnd_ - tokenStart_);
}

// Returns an empty view when to is not after from.
std::string_view TExpressionParser::TextBetween(std::size_t from, std::size_t to) const {
  return std::string_view(text_).substr(from, to > from ? to - from : 0);
}

// Strips the outer quote or bracket characters and undoubles quotes. 'it''s' gives it's, and the
// quoted name "a""b" gives a"b.
std::string TExpressionParser::TokenText() const {
  const std::string_view source = TokenSource();
  if (tokenType_ != kTokenString && tokenType_ != kTokenBracketedName && tokenType_ != kTokenQuotedName) {
    return std::string(source);
  }
  // The scanner only produces these token types once closed, so the source is at least two bytes
  // and size - 2 cannot wrap.
  const std::string_view inner = source.substr(1, source.size() - 2);
  std::string text;
  text.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    text.push_back(inner[i]);
    // Strings undouble only their own quote; names both quote characters.
    const bool undoubles = inner[i] == '\'' || (tokenType_ != kTokenString && inner[i] == '"');
    if (undoubles && i + 1 < inner.size() && inner[i + 1] == inner[i]) ++i;
  }
  return text;
}

// --- Errors

void TExpressionParser::RaiseAt(const std::string& message, std::int32_t line, std::int32_t column) const {
  // Every error carries the parser's error code, database and table names, and the message
  // followed by " in " and the statement name.
  errors_.RaiseEngineError(errorCode_, {.database = database_,
                                        .table = table_,
                                        .message = message + " in " + statementName_,
                                        .line = line,
                                        .column = column});
}

// When AtEnd reports the end, the message is "Missing X"; otherwise it is "Expected X but instead
// found" followed by the current token's source. Either way it is placed at the current token.
void TExpressionParser::RaiseExpected(std::string_view what) const {
  const std::string message = AtEnd() ? "Missing " + std::string(what)
                                      : "Expected " + std::string(what) + " but instead found " +
                                            std::string(TokenSource());
  RaiseAt(message, tokenLine_, tokenColumn_);
}

void TExpressionParser::RaiseInvalidExpression() const {
  RaiseAt("Invalid expression " + std::string(TokenSource()) + " found ", tokenLine_, tokenColumn_);
}

// Uses the operand's own text and position rather than the current token's.
void TExpressionParser::RaiseInvalidExpression(const TExpToken& operand) const {
  RaiseAt("Invalid expression " + operand.text + " found ", operand.line, operand.column);
}

void TExpressionParser::RaiseCharacter(char code) const {
  const std::string character(1, code);
  RaiseAt(AtEnd() ? "Missing " + character : "Expected " + character + " but instead found " + std::string(TokenSource()),
          tokenLine_, tokenColumn_);
}

void TExpressionParser::RaiseUnclosed(char code) const {
  // A scan stops short only at the end of the text or of the line.
  RaiseAt("Missing " + std::string(1, code), tokenLine_, tokenColumn_);
}

}  // namespace kura
