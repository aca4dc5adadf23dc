// The expression grammar, from OR down to the primaries.
#include "engine/expr/expression_parser.h"

#include <charconv>
#include <optional>
#include <limits>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

// Only the leftmost primary of a construct keeps pfStar, so * or t.* can open an expression where
// the caller allows it but cannot follow an operator.
constexpr TParseFlags WithoutStar(TParseFlags flags) { return static_cast<TParseFlags>(flags & ~pfStar); }

// The comparison operators written with one or two characters.
struct TComparison {
  TExpOperator op;
  const char* symbol;
};

}  // namespace

// Takes the node's position and span from the current token and its owning query from
// currentQuery_. Callers widen the span afterwards with Spanned or Binary.
std::unique_ptr<TExpToken> TExpressionParser::NewNode(TNodeKind kind, TExpOperator op) const {
  auto node = std::make_unique<TExpToken>();
  node->kind = kind;
  node->op = op;
  node->ownerQuery = currentQuery_;
  node->line = tokenLine_;
  node->column = tokenColumn_;
  node->sourceStart = tokenStart_;
  node->sourceEnd = tokenEnd_;
  return node;
}

// The node takes the left operand's position, and its span runs from the left operand's start to
// the right operand's end, so a + b covers all three tokens. The caller supplies the result type.
std::unique_ptr<TExpToken> TExpressionParser::Binary(TExpOperator op, std::string symbol,
                                                     std::unique_ptr<TExpToken> left,
                                                     std::unique_ptr<TExpToken> right, std::uint8_t type) const {
  auto node = NewNode(TNodeKind::nkBinary, op);
  node->text = std::move(symbol);
  node->line = left->line;
  node->column = left->column;
  node->sourceStart = left->sourceStart;
  node->sourceEnd = right->sourceEnd;
  node->dataType = type;
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

// A bare * or a qualified t.* cannot be the left operand of any operator. The error points at the
// star's own node.
void TExpressionParser::CheckNotStar(const TExpToken& operand) const {
  if (operand.kind == TNodeKind::nkColumn && operand.columnName == "*") RaiseInvalidExpression(operand);
}

// Adds to the parser-wide depth_ and records its own share in added_. kMaxDepth is checked after
// every addition.
void TExpressionParser::TDepth::Add(std::size_t levels) {
  parser_.depth_ += levels;
  added_ += levels;
  if (parser_.depth_ > kMaxDepth) parser_.RaiseAt("Expression nested too deeply", parser_.tokenLine_, parser_.tokenColumn_);
}

// Each parenthesised expression or function argument costs kNestingCost levels, so deep nesting is
// limited even without operators.
std::unique_ptr<TExpToken> TExpressionParser::ParseExpression(TParseFlags flags) {
  TDepth depth(*this);
  depth.Add(TDepth::kNestingCost);
  return ParseOr(flags);
}

// Left-associative: a OR b OR c builds (a OR b) OR c, and each OR after the first operand adds one
// depth level.
std::unique_ptr<TExpToken> TExpressionParser::ParseOr(TParseFlags flags) {
  std::unique_ptr<TExpToken> left = ParseAnd(flags);
  TDepth depth(*this);
  while (TokenIs("OR")) {
    depth.Add(1);
    CheckNotStar(*left);
    NextToken();
    left = Binary(TExpOperator::eoOr, "OR", std::move(left), ParseAnd(WithoutStar(flags)), kTypeBoolean);
  }
  return left;
}

// AND is parsed below OR, so a OR b AND c groups as a OR (b AND c).
std::unique_ptr<TExpToken> TExpressionParser::ParseAnd(TParseFlags flags) {
  std::unique_ptr<TExpToken> left = ParseNot(flags);
  TDepth depth(*this);
  while (TokenIs("AND")) {
    depth.Add(1);
    CheckNotStar(*left);
    NextToken();
    left = Binary(TExpOperator::eoAnd, "AND", std::move(left), ParseNot(WithoutStar(flags)), kTypeBoolean);
  }
  return left;
}

// A leading NOT takes one comparison as its operand and builds a Boolean unary node.
std::unique_ptr<TExpToken> TExpressionParser::ParseNot(TParseFlags flags) {
  if (!TokenIs("NOT")) return ParseComparison(flags);
  const std::size_t start = tokenStart_;
  auto node = NewNode(TNodeKind::nkUnary, TExpOperator::eoNot);
  node->text = TokenSource();
  node->dataType = kTypeBoolean;
  NextToken();
  node->left = ParseComparison(WithoutStar(flags));
  // Widens the span back to the NOT keyword.
  return Spanned(start, std::move(node));
}

// Comparisons do not chain: after a = b this returns, and any further = is left to the callers.
std::unique_ptr<TExpToken> TExpressionParser::ParseComparison(TParseFlags flags) {
  std::unique_ptr<TExpToken> left = ParseAdditive(flags);
  const TParseFlags operandFlags = WithoutStar(flags);
  std::optional<TComparison> comparison;
  // Two-character operators arrive as two one-byte tokens, and the byte right after the first
  // decides the form. For example, < followed by > gives <>.
  const unsigned char next = CharAfterToken();
  if (TokenIsChar('=')) {
    comparison = TComparison{TExpOperator::eoEqual, "="};
  } else if (TokenIsChar('<')) {
    comparison = next == '>'   ? TComparison{TExpOperator::eoNotEqual, "<>"}
                 : next == '=' ? TComparison{TExpOperator::eoLessEqual, "<="}
                               : TComparison{TExpOperator::eoLess, "<"};
  } else if (TokenIsChar('>')) {
    // >< is accepted as a second spelling of not-equal and keeps its own symbol text.
    comparison = next == '<'   ? TComparison{TExpOperator::eoNotEqual, "><"}
                 : next == '=' ? TComparison{TExpOperator::eoGreaterEqual, ">="}
                               : TComparison{TExpOperator::eoGreater, ">"};
  }
  if (comparison) {
    CheckNotStar(*left);
    NextToken();
    // The second character of a two-character operator is a token of its own.
    if (std::string_view(comparison->symbol).size() == 2) NextToken();
    return Binary(comparison->op, comparison->symbol, std::move(left), ParseAdditive(operandFlags), kTypeBoolean);
  }
  // A NOT here can only start NOT LIKE, NOT BETWEEN or NOT IN, because a leading NOT was already
  // taken by ParseNot.
  const bool extendedWord = TokenIs("IS") || TokenIs("LIKE") || TokenIs("BETWEEN") || TokenIs("IN") || TokenIs("NOT");
  if (!extendedWord) return left;
  // These forms need pfExtended. Without it, the error names the keyword that was found.
  if ((flags & pfExtended) == 0) RaiseInvalidExpression();
  CheckNotStar(*left);
  // IS NULL becomes an equality with a NULL constant and IS NOT NULL an inequality. The symbol
  // text IS or IS NOT distinguishes them from a plain =.
  if (TokenIs("IS")) {
    NextToken();
    TExpOperator op = TExpOperator::eoEqual;
    std::string symbol = "IS";
    if (TokenIs("NOT")) {
      op = TExpOperator::eoNotEqual;
      symbol = "IS NOT";
      NextToken();
      if (!TokenIs("NULL")) RaiseExpected("NULL");
    } else if (!TokenIs("NULL")) {
      RaiseExpected("NULL or NOT");
    }
    auto null = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
    null->text = TokenSource();
    NextToken();
    return Binary(op, std::move(symbol), std::move(left), std::move(null), kTypeBoolean);
  }
  bool negated = false;
  if (TokenIs("NOT")) {
    NextToken();
    if (!TokenIs("LIKE") && !TokenIs("BETWEEN") && !TokenIs("IN")) RaiseExpected("expression");
    negated = true;
  }
  return ParseExtended(std::move(left), operandFlags, negated);
}

// Builds an nkExtended node whose first argument is the tested operand and whose op encodes form
// and negation. For example, a NOT BETWEEN 1 AND 5 gives eoNotBetween with arguments a, 1, 5.
std::unique_ptr<TExpToken> TExpressionParser::ParseExtended(std::unique_ptr<TExpToken> left, TParseFlags flags,
                                                            bool negated) {
  const std::size_t start = left->sourceStart;
  auto node = NewNode(TNodeKind::nkExtended, TExpOperator::eoNone);
  node->text = negated ? "NOT " + std::string(TokenSource()) : std::string(TokenSource());
  node->line = left->line;
  node->column = left->column;
  node->dataType = kTypeBoolean;
  node->arguments.push_back(std::move(left));
  if (TokenIs("LIKE")) {
    node->op = negated ? TExpOperator::eoNotLike : TExpOperator::eoLike;
    NextToken();
    node->arguments.push_back(ParseAdditive(flags));
    // The ESCAPE character is an optional third argument and must be a single primary.
    if (TokenIs("ESCAPE")) {
      NextToken();
      node->arguments.push_back(ParsePrimary(flags));
    }
  } else if (TokenIs("BETWEEN")) {
    node->op = negated ? TExpOperator::eoNotBetween : TExpOperator::eoBetween;
    NextToken();
    node->arguments.push_back(ParseAdditive(flags));
    // The bounds are additive expressions, so the AND between them is consumed here and never
    // reaches ParseAnd.
    RequireWord("AND");
    node->arguments.push_back(ParseAdditive(flags));
  } else {
    NextToken();
    RequireChar('(');
    if (TokenIs("SELECT")) {
      // A subquery needs both pfSubQueries and a parseSubQuery hook. The hook starts at SELECT,
      // and the ) after its result is required here.
      if ((flags & pfSubQueries) == 0 || !hooks_.parseSubQuery) RaiseInvalidExpression();
      node->op = negated ? TExpOperator::eoNotInSubQuery : TExpOperator::eoInSubQuery;
      node->arguments.push_back(hooks_.parseSubQuery(*this));
    } else {
      // An IN list holds at least one additive value; eoIn's arguments are the operand followed by
      // every listed value.
      node->op = negated ? TExpOperator::eoNotIn : TExpOperator::eoIn;
      node->arguments.push_back(ParseAdditive(flags));
      while (SkipChar(',')) node->arguments.push_back(ParseAdditive(flags));
    }
    RequireChar(')');
  }
  return Spanned(start, std::move(node));
}

// Left-associative + and -. Each node takes its result type from its left operand at the moment it
// is built.
std::unique_ptr<TExpToken> TExpressionParser::ParseAdditive(TParseFlags flags) {
  std::unique_ptr<TExpToken> left = ParseMultiplicative(flags);
  TDepth depth(*this);
  for (;;) {
    TExpOperator op = TExpOperator::eoNone;
    std::string symbol;
    // A lone | is not an operator, so the peek confirms a second | follows before anything is
    // consumed.
    if (TokenIsChar('+') || (TokenIsChar('|') && PeekTokenType() == '|')) {
      // || joins texts as + does, and gives the same node.
      op = TExpOperator::eoAdd;
      symbol = "+";
    } else if (TokenIsChar('-')) {
      op = TExpOperator::eoSubtract;
      symbol = "-";
    } else {
      return left;
    }
    CheckNotStar(*left);
    // || is two tokens: the first is skipped here and the second by the NextToken below.
    if (TokenIsChar('|')) NextToken();
    NextToken();
    // Read before left is moved into Binary.
    const std::uint8_t type = left->dataType;
    depth.Add(1);
    left = Binary(op, std::move(symbol), std::move(left), ParseMultiplicative(WithoutStar(flags)), type);
  }
}

// *, / and the word MOD bind tighter than + and -. The symbol keeps the written source, so mod
// keeps its case.
std::unique_ptr<TExpToken> TExpressionParser::ParseMultiplicative(TParseFlags flags) {
  std::unique_ptr<TExpToken> left = ParseSign(flags);
  TDepth depth(*this);
  for (;;) {
    TExpOperator op = TExpOperator::eoNone;
    if (TokenIsChar('*')) {
      op = TExpOperator::eoMultiply;
    } else if (TokenIsChar('/')) {
      op = TExpOperator::eoDivide;
    } else if (TokenIs("MOD")) {
      op = TExpOperator::eoMod;
    } else {
      return left;
    }
    CheckNotStar(*left);
    std::string symbol(TokenSource());
    NextToken();
    const std::uint8_t type = left->dataType;
    depth.Add(1);
    left = Binary(op, std::move(symbol), std::move(left), ParseSign(WithoutStar(flags)), type);
  }
}

// One sign applies to one primary, so -a * b is (-a) * b and "- -a" fails at the second sign.
// "--a" is a comment, not two signs.
std::unique_ptr<TExpToken> TExpressionParser::ParseSign(TParseFlags flags) {
  if (!TokenIsChar('+') && !TokenIsChar('-')) return ParsePrimary(flags);
  const std::size_t start = tokenStart_;
  auto node = NewNode(TNodeKind::nkUnary, TokenIsChar('-') ? TExpOperator::eoNegate : TExpOperator::eoPlusSign);
  const std::string sign(TokenSource());
  NextToken();
  node->left = ParsePrimary(WithoutStar(flags));
  // The node's text joins the sign to the operand's text, and its type is copied from the operand.
  node->text = sign + node->left->text;
  node->TakeTypeOf(*node->left);
  return Spanned(start, std::move(node));
}

// Ends the span at the end of the last consumed token, so it must be called after the construct's
// final NextToken.
std::unique_ptr<TExpToken> TExpressionParser::Spanned(std::size_t start, std::unique_ptr<TExpToken> node) const {
  node->sourceStart = start;
  node->sourceEnd = previousTokenEnd_;
  return node;
}

std::unique_ptr<TExpToken> TExpressionParser::ParsePrimary(TParseFlags flags) {
  const std::size_t start = tokenStart_;
  return Spanned(start, ParseOperand(flags));
}

// Dispatches on the token type. A parenthesised expression returns its inner node unwrapped,
// though the span set by ParsePrimary covers the parentheses.
std::unique_ptr<TExpToken> TExpressionParser::ParseOperand(TParseFlags flags) {
  switch (tokenType_) {
    case kTokenIdentifier:
      return ParseIdentifier(flags);
    case kTokenBracketedName:
    case kTokenQuotedName:
      return ParseName(flags);
    case kTokenString:
      return ParseConstant();
    case kTokenCharacterCode:
      return ParseCharacterCode();
    case kTokenInteger:
    case kTokenFloat:
      return ParseNumber();
    case kTokenEnd:
      RaiseExpected("expression");
    default:
      break;
  }
  if (TokenIsChar('(')) {
    NextToken();
    std::unique_ptr<TExpToken> inner = ParseExpression(WithoutStar(flags));
    RequireChar(')');
    return inner;
  }
  // * is accepted only where pfStar is still set: the leftmost primary of an expression whose
  // caller allows it, or COUNT's argument.
  if (TokenIsChar('*')) {
    if ((flags & pfStar) == 0) RaiseInvalidExpression();
    auto node = NewNode(TNodeKind::nkColumn, TExpOperator::eoNone);
    node->text = node->columnName = "*";
    NextToken();
    return node;
  }
  // Parameters need pfParameters. When set, the addParameter hook sees each ? node in source
  // order.
  if (TokenIsChar('?')) {
    if ((flags & pfParameters) == 0) RaiseInvalidExpression();
    auto node = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
    node->text = "?";
    NextToken();
    if (hooks_.addParameter) hooks_.addParameter(*node);
    return node;
  }
  RaiseExpected("expression");
}

std::unique_ptr<TExpToken> TExpressionParser::ParseConstant() {
  auto node = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
  node->text = TokenSource();
  const std::string value = TokenText();
  if (value.empty()) {
    // '' is NULL, typed String with room for nothing but the terminating zero.
    node->dataType = kTypeString;
    node->size = 1;
  } else {
    node->SetStringValue(value);
  }
  NextToken();
  return node;
}

// #65 makes a one-character string from a decimal code. A # with no digits, a trailing non-digit
// or a code above 255 fails.
std::unique_ptr<TExpToken> TExpressionParser::ParseCharacterCode() {
  const std::string_view digits = TokenSource().substr(1);
  unsigned code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || code > 255) {
    RaiseExpected("character constant");
  }
  auto node = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
  node->text = TokenSource();
  node->SetStringValue(std::string(1, static_cast<char>(code)));
  NextToken();
  return node;
}

// An integer token that fits in 64 bits becomes Integer up to INT32_MAX and LargeInt above it, so
// 2147483647 is Integer and 2147483648 is LargeInt.
std::unique_ptr<TExpToken> TExpressionParser::ParseNumber() {
  const std::string_view source = TokenSource();
  const char* first = source.data();
  const char* last = first + source.size();
  auto node = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
  node->text = source;
  std::int64_t integer = 0;
  double real = 0;
  if (const auto parsed = std::from_chars(first, last, integer);
      tokenType_ == kTokenInteger && parsed.ec == std::errc{} && parsed.ptr == last) {
    if (integer <= std::numeric_limits<std::int32_t>::max()) {
      node->SetIntegerValue(static_cast<std::int32_t>(integer));
    } else {
      node->SetLargeIntValue(integer);
    }
  } else if (const auto real_parsed = std::from_chars(first, last, real, std::chars_format::general);
             real_parsed.ec == std::errc{} && real_parsed.ptr == last) {
    // Read with "." as the separator whatever the locale; too many digits for 64 bits
    // make a Float.
    node->SetFloatValue(real);
  } else {
    RaiseExpected("numeric expression");
  }
  NextToken();
  return node;
}

// Bracketed and quoted names are unwrapped and blank-trimmed. A following . turns the first part
// into the correlation name, so [t].x gives correlation t and column x, and t.* additionally needs
// pfStar.
std::unique_ptr<TExpToken> TExpressionParser::ParseName(TParseFlags flags) {
  auto node = NewNode(TNodeKind::nkColumn, TExpOperator::eoNone);
  node->text = TokenSource();
  node->columnName = TrimBlanks(TokenText());
  NextToken();
  if (!TokenIsChar('.')) return node;
  // Qualified names need pfQualified; the error is raised on the current token, the one after the
  // dot.
  if ((flags & pfQualified) == 0) RaiseInvalidExpression();
  NextToken();
  node->correlationName = node->columnName;
  if (tokenType_ == kTokenIdentifier || tokenType_ == kTokenBracketedName || tokenType_ == kTokenQuotedName) {
    node->columnName = TrimBlanks(TokenText());
  } else if (TokenIsChar('*') && (flags & pfStar) != 0) {
    node->columnName = "*";
  } else {
    RaiseExpected("identifier");
  }
  node->text += "." + std::string(TokenSource());
  NextToken();
  return node;
}

// The order of checks decides meaning: a built-in name wins over TRUE, FALSE and NULL, then over
// custom functions, and only a name matching none becomes a column.
std::unique_ptr<TExpToken> TExpressionParser::ParseIdentifier(TParseFlags flags) {
  if (const TBuiltinFunction* builtin = FindBuiltin(TokenSource())) return ParseBuiltin(*builtin, flags);
  if (TokenIs("TRUE") || TokenIs("FALSE")) {
    auto node = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
    node->text = TokenSource();
    node->SetBooleanValue(TokenIs("TRUE"));
    NextToken();
    return node;
  }
  if (TokenIs("NULL")) {
    auto node = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
    node->text = TokenSource();
    NextToken();
    return node;
  }
  if (hooks_.findFunction) {
    if (const TCustomFunctionDefinition* custom = hooks_.findFunction(TokenSource())) return ParseCustom(*custom, flags);
  }
  return ParseName(flags);
}

}  // namespace kura
