// The built-in functions (with CASE) and custom functions.
#include <algorithm>
#include <array>

#include "engine/expr/expression_parser.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"

namespace kura {

namespace {

// How a function's arguments are written. "expr" is an additive operand, "full" a complete
// expression, "item" a primary; "W or ," lets either the word W or a comma separate.
enum class TFunctionForm : std::uint8_t {
  ffAggregate,         // ( expr ), COUNT also ( * )
  ffOne,               // ( expr )
  ffSubstring,         // ( expr FROM or , expr [FOR or , expr] )
  ffReplace,           // ( expr WITH or , expr IN or , expr )
  ffInPair,            // ( expr IN or , expr )
  ffInItem,            // ( expr IN or , item )
  ffForPair,           // ( expr FOR or , expr )
  ffWithPair,          // ( expr WITH or , expr )
  ffToPair,            // ( expr TO or , expr )
  ffCommaPair,         // ( expr , expr )
  ffFullCommaPair,     // ( full , full )
  ffTrim,              // ( LEADING or TRAILING or BOTH item FROM or , expr )
  // The constant " " is pushed as the first argument, before the operand, so LTRIM(s) gets the
  // same argument order as TRIM(LEADING ' ' FROM s).
  ffBlankTrim,         // ( expr ), the characters to remove a constant " "
  ffCast,              // ( full AS or , data type )
  ffExtract,           // ( part FROM or , expr )
  ffIf,                // ( full THEN or , full ELSE or , full ), extended operators admitted
  ffIfNull,            // ( full THEN or , full ELSE or , full )
  ffList,              // ( full { , full } )
  ffPlaces,            // ( expr [TO or , item] )
  ffOptionalParens,    // [ ( ) ]
  ffRand,              // [ ( [RANGE] [expr] ) ]
  ffItem,              // ( item )
  // CASE has no argument list of its own: ParseBuiltin hands it to ParseCase before any
  // parenthesis is read.
  ffCase,
};

}  // namespace

// One row of the FindBuiltin table. TRIM and EXTRACT replace op with the operator their keyword
// names, after the node is created.
struct TExpressionParser::TBuiltinFunction {
  std::string_view name;
  TExpOperator op;
  // Selects the argument grammar in ParseBuiltin's second switch, or one of its early returns.
  TFunctionForm form;
  // The result type when the parser fixes it (0: the verifier computes it), and its size.
  std::uint8_t resultType;
  // Copied to node->size. It is 0 alongside kNoType and for every String result except
  // CURRENT_GUID, whose size is 39.
  std::int32_t resultSize;
};

namespace {

// Zero, so a node built from such a row carries dataType 0 into the verifier.
constexpr std::uint8_t kNoType = 0;

// Maps a keyword to the operator a node takes when that keyword appears inside the parentheses.
// TokenIs does the matching, ignoring case.
struct TNamedOperator {
  std::string_view word;
  TExpOperator op;
};

// Searched in order by ParseBuiltin. The matched part replaces eoExtractYear, the table's op for
// EXTRACT, so EXTRACT(MONTH FROM d) builds an eoExtractMonth node.
constexpr std::array kExtractParts = {
    TNamedOperator{"YEAR", TExpOperator::eoExtractYear},       TNamedOperator{"MONTH", TExpOperator::eoExtractMonth},
    TNamedOperator{"WEEK", TExpOperator::eoExtractWeek},       TNamedOperator{"DAY", TExpOperator::eoExtractDay},
    TNamedOperator{"DAYOFWEEK", TExpOperator::eoExtractDayOfWeek},
    TNamedOperator{"DAYOFYEAR", TExpOperator::eoExtractDayOfYear},
    TNamedOperator{"HOUR", TExpOperator::eoExtractHour},       TNamedOperator{"MINUTE", TExpOperator::eoExtractMinute},
    TNamedOperator{"SECOND", TExpOperator::eoExtractSecond},   TNamedOperator{"MSECOND", TExpOperator::eoExtractMSecond},
};

// Only TRIM reads these. LTRIM, RTRIM and ALLTRIM carry their side in their table row.
constexpr std::array kTrimSides = {
    TNamedOperator{"LEADING", TExpOperator::eoTrimLeading},
    TNamedOperator{"TRAILING", TExpOperator::eoTrimTrailing},
    TNamedOperator{"BOTH", TExpOperator::eoTrimBoth},
};

// Depends on the aggregate operators lying contiguously from eoSum to eoStdDev in TExpOperator.
// Any operator declared between them would count as an aggregate too.
bool IsAggregate(TExpOperator op) { return op >= TExpOperator::eoSum && op <= TExpOperator::eoStdDev; }

}  // namespace

// Linear, case-insensitive search of a fixed static table. It returns a pointer that stays valid
// for the program's life, or nullptr, after which ParseIdentifier tries TRUE, FALSE, NULL, custom
// functions and finally a column name.
const TExpressionParser::TBuiltinFunction* TExpressionParser::FindBuiltin(std::string_view name) {
  using F = TFunctionForm;
  using O = TExpOperator;
  // Several names share one operator (UPPER/UCASE, POS/POSITION, CEIL/CEILING, TRUNC/TRUNCATE).
  // Because ParseIdentifier consults this table first, none of these words can be an unquoted
  // column or custom function name.
  static constexpr TBuiltinFunction kFunctions[] = {
      {"SUM", O::eoSum, F::ffAggregate, kNoType, 0},
      {"RUNSUM", O::eoRunSum, F::ffAggregate, kNoType, 0},
      {"COUNT", O::eoCount, F::ffAggregate, kNoType, 0},
      {"MIN", O::eoMin, F::ffAggregate, kNoType, 0},
      {"MAX", O::eoMax, F::ffAggregate, kNoType, 0},
      {"AVG", O::eoAvg, F::ffAggregate, kNoType, 0},
      {"STDDEV", O::eoStdDev, F::ffAggregate, kNoType, 0},
      {"UPPER", O::eoUpper, F::ffOne, kTypeString, 0},
      {"UCASE", O::eoUpper, F::ffOne, kTypeString, 0},
      {"LOWER", O::eoLower, F::ffOne, kTypeString, 0},
      {"LCASE", O::eoLower, F::ffOne, kTypeString, 0},
      {"SUBSTRING", O::eoSubstring, F::ffSubstring, kTypeString, 0},
      {"REPLACE", O::eoReplace, F::ffReplace, kTypeString, 0},
      {"POS", O::eoPosition, F::ffInPair, kTypeInteger, 4},
      {"POSITION", O::eoPosition, F::ffInPair, kTypeInteger, 4},
      {"OCCURS", O::eoOccurs, F::ffInPair, kTypeInteger, 4},
      {"TRIM", O::eoTrimBoth, F::ffTrim, kTypeString, 0},
      {"LTRIM", O::eoTrimLeading, F::ffBlankTrim, kTypeString, 0},
      {"RTRIM", O::eoTrimTrailing, F::ffBlankTrim, kTypeString, 0},
      {"ALLTRIM", O::eoTrimBoth, F::ffBlankTrim, kTypeString, 0},
      {"LENGTH", O::eoLength, F::ffOne, kTypeInteger, 4},
      {"LEFT", O::eoLeft, F::ffForPair, kTypeString, 0},
      {"RIGHT", O::eoRight, F::ffForPair, kTypeString, 0},
      {"REPEAT", O::eoRepeat, F::ffForPair, kTypeString, 0},
      {"CONCAT", O::eoConcat, F::ffWithPair, kTypeString, 0},
      {"CAST", O::eoCast, F::ffCast, kNoType, 0},
      {"EXTRACT", O::eoExtractYear, F::ffExtract, kTypeInteger, 4},
      {"YEARSFROMMSECS", O::eoYearsFromMSecs, F::ffOne, kTypeInteger, 4},
      {"DAYSFROMMSECS", O::eoDaysFromMSecs, F::ffOne, kTypeInteger, 4},
      {"HOURSFROMMSECS", O::eoHoursFromMSecs, F::ffOne, kTypeInteger, 4},
      {"MINSFROMMSECS", O::eoMinsFromMSecs, F::ffOne, kTypeInteger, 4},
      {"SECSFROMMSECS", O::eoSecsFromMSecs, F::ffOne, kTypeInteger, 4},
      {"MSECSFROMMSECS", O::eoMSecsFromMSecs, F::ffOne, kTypeInteger, 4},
      {"IF", O::eoIf, F::ffIf, kNoType, 0},
      {"COALESCE", O::eoCoalesce, F::ffList, kNoType, 0},
      {"IFNULL", O::eoIfNull, F::ffIfNull, kNoType, 0},
      {"ABS", O::eoAbs, F::ffOne, kNoType, 0},
      {"ROUND", O::eoRound, F::ffPlaces, kNoType, 0},
      {"MOD", O::eoMod, F::ffCommaPair, kNoType, 0},
      {"ACOS", O::eoAcos, F::ffOne, kTypeFloat, 8},
      {"ASIN", O::eoAsin, F::ffOne, kTypeFloat, 8},
      {"ATAN", O::eoAtan, F::ffOne, kTypeFloat, 8},
      {"ATAN2", O::eoAtan2, F::ffCommaPair, kTypeFloat, 8},
      {"CEILING", O::eoCeiling, F::ffOne, kTypeLargeInt, 8},
      {"CEIL", O::eoCeiling, F::ffOne, kTypeLargeInt, 8},
      {"COS", O::eoCos, F::ffOne, kTypeFloat, 8},
      {"COT", O::eoCot, F::ffOne, kTypeFloat, 8},
      {"DEGREES", O::eoDegrees, F::ffOne, kTypeFloat, 8},
      {"EXP", O::eoExp, F::ffOne, kTypeFloat, 8},
      {"FLOOR", O::eoFloor, F::ffOne, kTypeLargeInt, 8},
      {"LOG", O::eoLog, F::ffOne, kTypeFloat, 8},
      {"LOG10", O::eoLog10, F::ffOne, kTypeFloat, 8},
      {"PI", O::eoPi, F::ffOptionalParens, kTypeFloat, 8},
      {"POWER", O::eoPower, F::ffToPair, kTypeFloat, 8},
      {"RADIANS", O::eoRadians, F::ffOne, kTypeFloat, 8},
      {"RAND", O::eoRand, F::ffRand, kTypeFloat, 8},
      {"SIGN", O::eoSign, F::ffOne, kTypeInteger, 4},
      {"SIN", O::eoSin, F::ffOne, kTypeFloat, 8},
      {"SQRT", O::eoSqrt, F::ffOne, kTypeFloat, 8},
      {"TAN", O::eoTan, F::ffOne, kTypeFloat, 8},
      {"TRUNCATE", O::eoTruncate, F::ffPlaces, kNoType, 0},
      {"TRUNC", O::eoTruncate, F::ffPlaces, kNoType, 0},
      {"TEXTSEARCH", O::eoTextSearch, F::ffInItem, kTypeBoolean, 2},
      {"TEXTOCCURS", O::eoTextOccurs, F::ffInItem, kTypeInteger, 4},
      {"LASTAUTOINC", O::eoLastAutoInc, F::ffItem, kTypeInteger, 4},
      {"IDENT_CURRENT", O::eoIdentCurrent, F::ffItem, kTypeInteger, 4},
      {"CURRENT_DATE", O::eoCurrentDate, F::ffOptionalParens, kTypeDate, 4},
      {"CURRENT_TIME", O::eoCurrentTime, F::ffOptionalParens, kTypeTime, 4},
      {"CURRENT_TIMESTAMP", O::eoCurrentTimestamp, F::ffOptionalParens, kTypeTimestamp, 8},
      {"CURRENT_GUID", O::eoCurrentGuid, F::ffOptionalParens, kTypeString, 39},
      {"NULLIF", O::eoNullIf, F::ffFullCommaPair, kNoType, 0},
      {"CASE", O::eoCase, F::ffCase, kNoType, 0},
  };
  const auto found = std::ranges::find_if(
      kFunctions, [name](const TBuiltinFunction& function) { return SameNameIgnoringCase(function.name, name); });
  return found != std::ranges::end(kFunctions) ? &*found : nullptr;
}

// Makes keyword and comma forms interchangeable, so SUBSTRING(s FROM 2 FOR 3) and SUBSTRING(s, 2,
// 3) build the same node. The word must be an identifier token; a quoted "FROM" does not count.
void TExpressionParser::RequireWordOrComma(std::string_view word) {
  if (TokenIs(word) || TokenIsChar(',')) {
    NextToken();
    return;
  }
  RaiseExpected(std::string(word) + " or ,");
}

// Entered with the function name as the current token. It builds one nkFunction node whose
// arguments appear in written order, and returns with the token after the closing parenthesis
// current.
std::unique_ptr<TExpToken> TExpressionParser::ParseBuiltin(const TBuiltinFunction& function, TParseFlags flags) {
  // Aggregates are refused unless the caller passes pfAggregates. Nothing has been consumed yet,
  // so the error points at the function name.
  if (IsAggregate(function.op) && (flags & pfAggregates) == 0) RaiseInvalidExpression();
  // ParseCase starts from the CASE keyword itself, which is still the current token.
  if (function.form == TFunctionForm::ffCase) return ParseCase(flags);
  // Text, position and any fixed result type are taken while the function name is still current.
  auto node = NewNode(TNodeKind::nkFunction, function.op);
  node->text = TokenSource();
  node->dataType = function.resultType;
  node->size = function.resultSize;
  NextToken();
  // pfStar is cleared so * cannot appear as an argument. Only the COUNT(*) branch puts it back.
  const TParseFlags operand = static_cast<TParseFlags>(flags & ~pfStar);
  std::vector<std::unique_ptr<TExpToken>>& arguments = node->arguments;
  // expr reads an additive operand, so UPPER(a = b) fails at "=" where ) is required. full reads a
  // whole OR expression with the given flags; item reads one primary.
  const auto expr = [&] { arguments.push_back(ParseAdditive(operand)); };
  const auto full = [&](TParseFlags with) { arguments.push_back(ParseExpression(with)); };
  const auto item = [&] { arguments.push_back(ParsePrimary(operand)); };

  switch (function.form) {
    // PI and CURRENT_DATE may be written bare. If a ( follows, ) must come next, so PI(1) fails.
    case TFunctionForm::ffOptionalParens:
      if (SkipChar('(')) RequireChar(')');
      return node;
    // RAND, RAND(), RAND(10) and RAND(RANGE 10) are all accepted. RANGE is dropped, so the last
    // two build identical one-argument nodes.
    case TFunctionForm::ffRand:
      if (!SkipChar('(')) return node;
      if (TokenIs("RANGE")) NextToken();
      if (!TokenIsChar(')')) expr();
      RequireChar(')');
      return node;
    default:
      break;
  }
  // Every form that reaches this point needs parentheses.
  RequireChar('(');
  switch (function.form) {
    case TFunctionForm::ffAggregate:
      // COUNT(*) counts rows wherever aggregates may stand: in a select item's expression
      // and in HAVING too.
      if (function.op == TExpOperator::eoCount && TokenIsChar('*')) {
        // With pfStar set, ParsePrimary builds a column node named "*", and that node becomes
        // COUNT's only argument.
        arguments.push_back(ParsePrimary(static_cast<TParseFlags>(flags | pfStar)));
      } else {
        expr();
      }
      break;
    case TFunctionForm::ffOne:
      expr();
      break;
    // The length is optional: SUBSTRING(s FROM 2) has two arguments and SUBSTRING(s FROM 2 FOR 3)
    // has three.
    case TFunctionForm::ffSubstring:
      expr();
      RequireWordOrComma("FROM");
      expr();
      if (TokenIs("FOR") || TokenIsChar(',')) {
        NextToken();
        expr();
      }
      break;
    // Arguments are stored in written order, so REPLACE(a WITH b IN c) stores a, b, c.
    case TFunctionForm::ffReplace:
      expr();
      RequireWordOrComma("WITH");
      expr();
      RequireWordOrComma("IN");
      expr();
      break;
    case TFunctionForm::ffInPair:
      expr();
      RequireWordOrComma("IN");
      expr();
      break;
    // The operand after IN is a single primary, not an additive expression. TEXTSEARCH(x IN a + b)
    // therefore fails at "+".
    case TFunctionForm::ffInItem:
      expr();
      RequireWordOrComma("IN");
      item();
      break;
    case TFunctionForm::ffForPair:
      expr();
      RequireWordOrComma("FOR");
      expr();
      break;
    case TFunctionForm::ffWithPair:
      expr();
      RequireWordOrComma("WITH");
      expr();
      break;
    case TFunctionForm::ffToPair:
      expr();
      RequireWordOrComma("TO");
      expr();
      break;
    // Only a comma separates the two operands here, as in MOD(a, b) or ATAN2(y, x).
    case TFunctionForm::ffCommaPair:
      expr();
      if (!SkipChar(',')) RaiseExpected(",");
      expr();
      break;
    // Both NULLIF operands are full expressions with the caller's flags. LIKE, IN, IS and BETWEEN
    // work inside only where the caller already allows them.
    case TFunctionForm::ffFullCommaPair:
      full(operand);
      if (!SkipChar(',')) RaiseExpected(",");
      full(operand);
      break;
    case TFunctionForm::ffTrim: {
      // A side word is required, so TRIM(' ' FROM s) fails. The matched side replaces the table's
      // eoTrimBoth on the node.
      const auto side = std::ranges::find_if(kTrimSides, [this](const TNamedOperator& named) { return TokenIs(named.word); });
      if (side == kTrimSides.end()) RaiseExpected("LEADING, TRAILING, or BOTH");
      node->op = side->op;
      NextToken();
      // The characters to remove come first in arguments and the trimmed operand second, the same
      // order ffBlankTrim builds.
      item();
      RequireWordOrComma("FROM");
      expr();
      break;
    }
    case TFunctionForm::ffBlankTrim: {
      auto blank = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
      blank->text = "' '";
      blank->SetStringValue(" ");
      arguments.push_back(std::move(blank));
      expr();
      break;
    }
    // The cast target is not parsed as an argument here; ParseDataType receives the node itself.
    case TFunctionForm::ffCast:
      full(operand);
      RequireWordOrComma("AS");
      ParseDataType(*node, operand, false);
      break;
    case TFunctionForm::ffExtract: {
      const auto part =
          std::ranges::find_if(kExtractParts, [this](const TNamedOperator& named) { return TokenIs(named.word); });
      if (part == kExtractParts.end()) {
        RaiseExpected("YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, SECOND, or MSECOND");
      }
      // The table's eoExtractYear is only the default; the part word decides the operator.
      node->op = part->op;
      NextToken();
      RequireWordOrComma("FROM");
      expr();
      break;
    }
    // IF adds pfExtended to all three parts, so IF(a IS NULL THEN 1 ELSE 2) parses even where the
    // caller forbids extended operators. IFNULL keeps the caller's flags.
    case TFunctionForm::ffIf:
    case TFunctionForm::ffIfNull: {
      const TParseFlags with =
          function.form == TFunctionForm::ffIf ? static_cast<TParseFlags>(operand | pfExtended) : operand;
      full(with);
      RequireWordOrComma("THEN");
      full(with);
      RequireWordOrComma("ELSE");
      full(with);
      break;
    }
    // COALESCE needs at least one argument and accepts any number after it.
    case TFunctionForm::ffList:
      full(operand);
      while (SkipChar(',')) full(operand);
      break;
    // The places count is optional and must be a single primary. ROUND(x) has one argument and
    // ROUND(x, 2) has two, while ROUND(x, 1 + 1) fails at "+" where ) is required.
    case TFunctionForm::ffPlaces:
      expr();
      if (TokenIs("TO") || TokenIsChar(',')) {
        NextToken();
        item();
      }
      break;
    // Exactly one primary is read, so a qualified name passes only where pfQualified is set.
    case TFunctionForm::ffItem:
      item();
      break;
    default:
      break;
  }
  // The closing parenthesis shared by every form that went through the second switch.
  RequireChar(')');
  return node;
}

// The definition fixes the count: exactly parameters.size() comma-separated full expressions. With
// two parameters, f(a) fails expecting a comma, and f(a, b, c) fails at the second comma where )
// is required. No aggregate check runs and no size is set.
std::unique_ptr<TExpToken> TExpressionParser::ParseCustom(const TCustomFunctionDefinition& function,
                                                          TParseFlags flags) {
  auto node = NewNode(TNodeKind::nkFunction, TExpOperator::eoCustom);
  node->text = TokenSource();
  node->dataType = function.resultType;
  node->subtype = function.resultSubtype;
  NextToken();
  RequireChar('(');
  const TParseFlags operand = static_cast<TParseFlags>(flags & ~pfStar);
  for (std::size_t i = 0; i < function.parameters.size(); ++i) {
    if (i > 0 && !SkipChar(',')) RaiseExpected(",");
    node->arguments.push_back(ParseExpression(operand));
  }
  RequireChar(')');
  return node;
}

// Builds an eoCase node with two children: the condition list and the result list. The result list
// always holds one more entry than the condition list, the last being the ELSE value.
std::unique_ptr<TExpToken> TExpressionParser::ParseCase(TParseFlags flags) {
  auto node = NewNode(TNodeKind::nkFunction, TExpOperator::eoCase);
  node->text = TokenSource();
  NextToken();
  const TParseFlags operand = static_cast<TParseFlags>(flags & ~pfStar);
  auto whens = NewNode(TNodeKind::nkFunction, TExpOperator::eoCaseWhenList);
  auto thens = NewNode(TNodeKind::nkFunction, TExpOperator::eoCaseThenList);
  // The simple form compares its operand with each WHEN value.
  std::unique_ptr<TExpToken> subject = TokenIs("WHEN") ? nullptr : ParseExpression(operand);
  // At least one WHEN is required. In the simple form, a subject that is not followed by WHEN
  // fails here.
  do {
    RequireWord("WHEN");
    std::unique_ptr<TExpToken> condition = ParseExpression(operand);
    // The subject is cloned into every comparison, so CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' END
    // gets the conditions x = 1 and x = 2. The original subject node is released when the function
    // returns.
    if (subject) condition = Binary(TExpOperator::eoEqual, "=", subject->Clone(), std::move(condition), kTypeBoolean);
    whens->arguments.push_back(std::move(condition));
    RequireWord("THEN");
    thens->arguments.push_back(ParseExpression(operand));
  } while (TokenIs("WHEN"));
  if (TokenIs("ELSE")) {
    NextToken();
    thens->arguments.push_back(ParseExpression(operand));
  } else {
    // Without ELSE a NULL constant is appended, so two WHENs always give three results.
    auto null = NewNode(TNodeKind::nkConstant, TExpOperator::eoNone);
    null->text = "NULL";
    thens->arguments.push_back(std::move(null));
  }
  // END is required; the node's span is not widened here and stays on the CASE keyword.
  RequireWord("END");
  node->arguments.push_back(std::move(whens));
  node->arguments.push_back(std::move(thens));
  return node;
}

}  // namespace kura
