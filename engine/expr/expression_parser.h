#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/expr/exp_token.h"
#include "engine/storage/keys/custom_functions.h"

// The engine's one lexer and expression parser: filter expressions and every clause of an
// SQL statement are read with it, the SQL statement parser driving the same object token
// by token for its keywords.
namespace kura {

// What a caller admits in an expression (a combination).
enum TParseFlag : std::uint8_t {
  pfAggregates = 1,   // SUM, RUNSUM, AVG, STDDEV, MIN, MAX, COUNT
  pfStar = 2,         // * and table.* as columns, COUNT(*)
  pfExtended = 4,     // LIKE, BETWEEN, IN, IS [NOT] NULL and NOT in front of them
  pfParameters = 8,   // ? placeholders
  pfSubQueries = 16,  // IN (SELECT ...) and NOT IN (SELECT ...)
  pfQualified = 32,   // correlation.column
};
using TParseFlags = std::uint8_t;

inline constexpr TParseFlags kFilterFlags = pfExtended;
inline constexpr TParseFlags kSelectItemFlags = pfAggregates | pfStar | pfExtended | pfQualified;
inline constexpr TParseFlags kJoinFlags = pfExtended | pfParameters | pfQualified;
inline constexpr TParseFlags kWhereFlags = pfExtended | pfParameters | pfSubQueries | pfQualified;
inline constexpr TParseFlags kHavingFlags = pfAggregates | pfQualified;
inline constexpr TParseFlags kSingleItemFlags = pfQualified;

// Token types; any other token is one character and has that character's code as type.
inline constexpr int kTokenEnd = 0;
inline constexpr int kTokenIdentifier = 1;
inline constexpr int kTokenBracketedName = 2;
inline constexpr int kTokenString = 3;
inline constexpr int kTokenQuotedName = 4;
inline constexpr int kTokenCharacterCode = 5;
inline constexpr int kTokenInteger = 6;
inline constexpr int kTokenFloat = 7;

class TExpressionParser;

// What the parser's owner supplies. Every hook may be empty.
struct TParserHooks {
  // The engine's custom function of that name (case ignored), or null.
  std::function<const TCustomFunctionDefinition*(std::string_view name)> findFunction{};
  // A ? placeholder was made: a statement collects it (the node stays the tree's).
  std::function<void(TExpToken& parameter)> addParameter{};
  // At the SELECT of an IN (SELECT ...): parses the sub-query up to its closing bracket
  // (not consumed) and returns the column-reference node that owns it.
  std::function<std::unique_ptr<TExpToken>(TExpressionParser& parser)> parseSubQuery{};
};

class TExpressionParser {
 public:
  // `errorCode` is 11949 for SQL and 10051 for filters; `statementName` ends every message
  // ("SQL statement", "filter expression", or the name of an SQL statement).
  TExpressionParser(TEngineErrors& errors, std::uint16_t errorCode, std::string statementName);

  void SetNames(std::string database, std::string table);
  void SetStatementName(std::string name) { statementName_ = std::move(name); }
  const std::string& StatementName() const noexcept { return statementName_; }
  void SetHooks(TParserHooks hooks) { hooks_ = std::move(hooks); }
  const TParserHooks& Hooks() const noexcept { return hooks_; }
  // The query new nodes belong to (not owned; may be null).
  void SetCurrentQuery(TExpQuery* query) noexcept { currentQuery_ = query; }
  TExpQuery* CurrentQuery() const noexcept { return currentQuery_; }

  // --- Scanning

  // Takes a copy of `text`; the first token is read by NextToken. Lines and columns count
  // from `startLine` and, on the first line, from `startColumn`.
  void Load(std::string_view text, std::int32_t startLine = 1, std::int32_t startColumn = 1);
  int NextToken();
  int TokenType() const noexcept { return tokenType_; }
  bool AtEnd() const noexcept { return tokenType_ == kTokenEnd; }
  // The current token is a plain identifier equal to `word` (case ignored).
  bool TokenIs(std::string_view word) const;
  bool TokenIsChar(char code) const noexcept { return tokenType_ == static_cast<unsigned char>(code); }
  // Skips the token when it is that character.
  bool SkipChar(char code);
  // Skips that character or raises a character error for it.
  void RequireChar(char code);
  // Skips the word or raises an expected-error with it.
  void RequireWord(std::string_view word);
  // The token's text: strings and names without their delimiters, doubled quotes single.
  std::string TokenText() const;
  // The token as written.
  std::string_view TokenSource() const;
  std::int32_t TokenLine() const noexcept { return tokenLine_; }
  std::int32_t TokenColumn() const noexcept { return tokenColumn_; }
  // Offsets into the text: the token, and the end of the token before it.
  std::size_t TokenStart() const noexcept { return tokenStart_; }
  std::size_t TokenEnd() const noexcept { return tokenEnd_; }
  std::size_t PreviousTokenEnd() const noexcept { return previousTokenEnd_; }
  // The text between two offsets.
  std::string_view TextBetween(std::size_t from, std::size_t to) const;

  // --- Parsing; the current token is the first of the item, and afterwards the first one
  // that is not part of it.

  std::unique_ptr<TExpToken> ParseExpression(TParseFlags flags);
  std::unique_ptr<TExpToken> ParsePrimary(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseAdditive(TParseFlags flags);
  // Reads an SQL data type into the node's type and subtype, its length arguments into
  // the node's arguments. An unknown word is an expected-error, or with `mayFail` an
  // answer of false with nothing read.
  bool ParseDataType(TExpToken& node, TParseFlags flags, bool mayFail);

  // --- Errors, at the current token

  // "Expected <what> but instead found <token>", or "Missing <what>" at the end.
  [[noreturn]] void RaiseExpected(std::string_view what) const;
  // "Invalid expression <token> found ".
  [[noreturn]] void RaiseInvalidExpression() const;
  // The same for an operand: its text, at its position.
  [[noreturn]] void RaiseInvalidExpression(const TExpToken& operand) const;
  // "Expected <char> but instead found <token>", or "Missing <char>" at the end.
  [[noreturn]] void RaiseCharacter(char code) const;
  // Any message, completed with " in " and the statement name.
  [[noreturn]] void RaiseAt(const std::string& message, std::int32_t line, std::int32_t column) const;

 private:
  struct TBuiltinFunction;

  // A comment, string or name that the text or the line ends in: "Missing <char>" at its start.
  [[noreturn]] void RaiseUnclosed(char code) const;
  unsigned char CharAt(std::size_t offset) const noexcept;
  void StartLine(std::size_t next) noexcept;
  void SkipBlanksAndComments();
  void ScanQuoted(unsigned char quote, char missing);
  void ScanNumber();
  std::int32_t ColumnAt(std::size_t offset) const noexcept;
  // The next character right after the current token.
  unsigned char CharAfterToken() const noexcept { return CharAt(tokenEnd_); }
  // The type of the token after the current one, the scanner left where it was.
  int PeekTokenType();

  // Counts the depth of the tree being built while it is alive: parsing, checking and
  // evaluating recurse over the tree, so a deeper one than kMaxDepth is refused before it
  // can exhaust the stack. A nesting level (brackets, arguments, sub-queries) counts
  // kNestingCost, each further operand of an operator chain one.
  class TDepth {
   public:
    static constexpr std::size_t kMaxDepth = 4096;
    static constexpr std::size_t kNestingCost = 16;
    explicit TDepth(TExpressionParser& parser) noexcept : parser_(parser) {}
    ~TDepth() { parser_.depth_ -= added_; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;
    // Raises "Expression nested too deeply" beyond the limit.
    void Add(std::size_t levels);

   private:
    TExpressionParser& parser_;
    std::size_t added_ = 0;
  };

  std::unique_ptr<TExpToken> NewNode(TNodeKind kind, TExpOperator op) const;
  std::unique_ptr<TExpToken> Binary(TExpOperator op, std::string symbol, std::unique_ptr<TExpToken> left,
                                    std::unique_ptr<TExpToken> right, std::uint8_t type) const;
  void CheckNotStar(const TExpToken& operand) const;
  std::unique_ptr<TExpToken> ParseOr(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseAnd(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseNot(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseComparison(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseExtended(std::unique_ptr<TExpToken> left, TParseFlags flags, bool negated);
  std::unique_ptr<TExpToken> ParseMultiplicative(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseSign(TParseFlags flags);
  // A primary without its text span.
  std::unique_ptr<TExpToken> ParseOperand(TParseFlags flags);
  // Gives the node the text from `start` to the end of the token before the current one.
  std::unique_ptr<TExpToken> Spanned(std::size_t start, std::unique_ptr<TExpToken> node) const;
  std::unique_ptr<TExpToken> ParseConstant();
  std::unique_ptr<TExpToken> ParseNumber();
  std::unique_ptr<TExpToken> ParseCharacterCode();
  std::unique_ptr<TExpToken> ParseName(TParseFlags flags);
  std::unique_ptr<TExpToken> ParseIdentifier(TParseFlags flags);

  // Functions (expression_functions.cpp).
  static const TBuiltinFunction* FindBuiltin(std::string_view name);
  std::unique_ptr<TExpToken> ParseBuiltin(const TBuiltinFunction& function, TParseFlags flags);
  std::unique_ptr<TExpToken> ParseCustom(const TCustomFunctionDefinition& function, TParseFlags flags);
  std::unique_ptr<TExpToken> ParseCase(TParseFlags flags);
  // Skips the word or a comma, else an expected-error with "<word> or ,".
  void RequireWordOrComma(std::string_view word);

  TEngineErrors& errors_;
  std::uint16_t errorCode_;
  std::string statementName_;
  std::string database_;
  std::string table_;
  TParserHooks hooks_;
  TExpQuery* currentQuery_ = nullptr;

  std::string text_;
  std::size_t tokenStart_ = 0;
  std::size_t tokenEnd_ = 0;
  std::size_t previousTokenEnd_ = 0;
  int tokenType_ = kTokenEnd;
  std::int32_t line_ = 1;
  std::size_t lineStart_ = 0;
  std::int32_t columnBase_ = 1;
  std::int32_t tokenLine_ = 1;
  std::int32_t tokenColumn_ = 1;
  std::size_t depth_ = 0;
};

}  // namespace kura
