// SQL data type names, for CAST and for column definitions.
#include <algorithm>

#include "engine/expr/expression_parser.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// The size items that may follow a type word; ParseDataType switches on this only after it has
// consumed the word.
enum class TLengthArguments : std::uint8_t {
  laNone,
  // ( item , item ), optional
  laOptionalPair,
  // ( item ), required
  laRequiredOne,
};

// One row per accepted word: the word, the type and subtype it puts on the node, and the size
// items it takes.
struct TSqlDataType {
  std::string_view word;
  std::uint8_t type;
  std::uint8_t subtype;
  TLengthArguments arguments;
};

// Several words share a type, such as INT and INTEGER. MEMO and LONGVARCHAR differ from BLOB only
// by subtype. AUTOINC sets the auto-increment subtype directly, while INTEGER and INT reach it
// only through a following IDENTITY.
constexpr TSqlDataType kSqlDataTypes[] = {
    {"SMALLINT", kTypeSmallInt, kSubtypeNone, TLengthArguments::laNone},
    {"WORD", kTypeWord, kSubtypeNone, TLengthArguments::laNone},
    {"INTEGER", kTypeInteger, kSubtypeNone, TLengthArguments::laNone},
    {"INT", kTypeInteger, kSubtypeNone, TLengthArguments::laNone},
    {"LARGEINT", kTypeLargeInt, kSubtypeNone, TLengthArguments::laNone},
    {"AUTOINC", kTypeInteger, kSubtypeAutoInc, TLengthArguments::laNone},
    {"DECIMAL", kTypeBcd, kSubtypeNone, TLengthArguments::laOptionalPair},
    {"NUMERIC", kTypeBcd, kSubtypeNone, TLengthArguments::laOptionalPair},
    {"FLOAT", kTypeFloat, kSubtypeNone, TLengthArguments::laOptionalPair},
    {"MONEY", kTypeFloat, kSubtypeCurrency, TLengthArguments::laNone},
    {"CHARACTER", kTypeString, kSubtypeFixedChar, TLengthArguments::laRequiredOne},
    {"CHAR", kTypeString, kSubtypeFixedChar, TLengthArguments::laRequiredOne},
    {"VARCHAR", kTypeString, kSubtypeNone, TLengthArguments::laRequiredOne},
    {"WIDECHAR", kTypeString, kSubtypeWideString, TLengthArguments::laRequiredOne},
    {"GUID", kTypeString, kSubtypeGuid, TLengthArguments::laNone},
    {"BYTES", kTypeBytes, kSubtypeNone, TLengthArguments::laRequiredOne},
    {"BINARY", kTypeBytes, kSubtypeNone, TLengthArguments::laRequiredOne},
    {"VARBYTES", kTypeVarBytes, kSubtypeNone, TLengthArguments::laRequiredOne},
    {"VARBINARY", kTypeVarBytes, kSubtypeNone, TLengthArguments::laRequiredOne},
    {"DATE", kTypeDate, kSubtypeNone, TLengthArguments::laNone},
    {"TIME", kTypeTime, kSubtypeNone, TLengthArguments::laNone},
    {"TIMESTAMP", kTypeTimestamp, kSubtypeNone, TLengthArguments::laNone},
    {"BOOLEAN", kTypeBoolean, kSubtypeNone, TLengthArguments::laNone},
    {"BOOL", kTypeBoolean, kSubtypeNone, TLengthArguments::laNone},
    {"BIT", kTypeBoolean, kSubtypeNone, TLengthArguments::laNone},
    {"BLOB", kTypeBlob, kSubtypeNone, TLengthArguments::laNone},
    {"LONGVARBINARY", kTypeBlob, kSubtypeNone, TLengthArguments::laNone},
    {"LONGVARCHAR", kTypeBlob, kSubtypeMemo, TLengthArguments::laNone},
    {"MEMO", kTypeBlob, kSubtypeMemo, TLengthArguments::laNone},
    {"GRAPHIC", kTypeBlob, kSubtypeGraphic, TLengthArguments::laNone},
};

}  // namespace

// Takes the first row whose word the current token is, copies its type and subtype to the node,
// and appends any size items to node.arguments. With mayFail, an unknown word returns false before
// anything is set or consumed, so the caller can try another parse. Without it, the failure is
// reported as an expected SQL data type.
bool TExpressionParser::ParseDataType(TExpToken& node, TParseFlags flags, bool mayFail) {
  const auto* found = std::ranges::find_if(kSqlDataTypes, [this](const TSqlDataType& type) { return TokenIs(type.word); });
  if (found == std::ranges::end(kSqlDataTypes)) {
    if (mayFail) return false;
    RaiseExpected("SQL data type");
  }
  node.dataType = found->type;
  node.subtype = found->subtype;
  // Only plain INTEGER and INT qualify, so in AUTOINC IDENTITY or SMALLINT IDENTITY the IDENTITY
  // stays as the next token.
  const bool integer = found->type == kTypeInteger && found->subtype == kSubtypeNone;
  NextToken();
  if (integer && TokenIs("IDENTITY")) {
    node.subtype = kSubtypeAutoInc;
    NextToken();
  }
  // Size items are parsed with the caller's flags less pfStar.
  const TParseFlags item = static_cast<TParseFlags>(flags & ~pfStar);
  switch (found->arguments) {
    case TLengthArguments::laNone:
      break;
    case TLengthArguments::laOptionalPair:
      // Without a '(' the pair is left out and the node gets no arguments: DECIMAL gives none, and
      // DECIMAL(10, 2) gives two, in that order.
      if (!SkipChar('(')) break;
      node.arguments.push_back(ParsePrimary(item));
      RequireChar(',');
      node.arguments.push_back(ParsePrimary(item));
      RequireChar(')');
      break;
    // Here the parenthesis is required, so CHAR alone fails at RequireChar, while CHAR(10) adds
    // one argument.
    case TLengthArguments::laRequiredOne:
      RequireChar('(');
      node.arguments.push_back(ParsePrimary(item));
      RequireChar(')');
      break;
  }
  return true;
}

}  // namespace kura
