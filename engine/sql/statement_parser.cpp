// The statement dispatch: the opening words, the statement name and the end of the statement.
#include "engine/sql/statement_parser.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>

#include "engine/sql/select_parser.h"
#include "engine/sql/sql_tokens.h"

namespace kura {
namespace {

using K = TStatementKind;

// A word that may follow an opening word, and the kind it makes (skNone: the opening
// word's kind).
struct TSecondWord {
  std::string_view word;
  TStatementKind kind;
};

struct TOpeningWord {
  std::string_view word;
  TStatementKind kind;
  // The required second word, one of these; none when empty.
  std::span<const TSecondWord> secondWords;
  // The expected-error's <what> for a wrong second word.
  std::string_view expected;
};

constexpr TSecondWord kTable[] = {{"TABLE", K::skNone}};
constexpr TSecondWord kCreateWords[] = {
    {"TABLE", K::skCreateTable}, {"INDEX", K::skCreateIndex}, {"UNIQUE", K::skCreateIndex}, {"NOCASE", K::skCreateIndex}};
constexpr TSecondWord kDropWords[] = {{"TABLE", K::skDropTable}, {"INDEX", K::skDropIndex}};
constexpr TSecondWord kTransaction[] = {{"TRANSACTION", K::skNone}};

// In the order the first word is tried.
constexpr TOpeningWord kOpeningWords[] = {
    {"SELECT", K::skSelect, {}, {}},
    {"INSERT", K::skInsert, {}, {}},
    {"UPDATE", K::skUpdate, {}, {}},
    {"DELETE", K::skDelete, {}, {}},
    {"CREATE", K::skNone, kCreateWords, "TABLE, INDEX, UNIQUE, or NOCASE"},
    {"ALTER", K::skAlterTable, kTable, "TABLE"},
    {"EMPTY", K::skEmptyTable, kTable, "TABLE"},
    {"OPTIMIZE", K::skOptimizeTable, kTable, "TABLE"},
    {"EXPORT", K::skExportTable, kTable, "TABLE"},
    {"IMPORT", K::skImportTable, kTable, "TABLE"},
    {"VERIFY", K::skVerifyTable, kTable, "TABLE"},
    {"REPAIR", K::skRepairTable, kTable, "TABLE"},
    {"UPGRADE", K::skUpgradeTable, kTable, "TABLE"},
    {"DROP", K::skNone, kDropWords, "TABLE or INDEX"},
    {"RENAME", K::skRenameTable, kTable, "TABLE"},
    {"START", K::skStartTransaction, kTransaction, "TRANSACTION"},
    {"ROLLBACK", K::skRollback, {}, {}},
    {"COMMIT", K::skCommit, {}, {}},
};

constexpr std::string_view kStatementWords =
    "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, VERIFY, REPAIR, "
    "UPGRADE, START, ROLLBACK, or COMMIT";

template <typename TWord>
const TWord* FindWord(const TExpressionParser& parser, std::span<const TWord> words) {
  const auto found = std::ranges::find_if(words, [&](const TWord& candidate) { return parser.TokenIs(candidate.word); });
  return found == words.end() ? nullptr : &*found;
}

// Reads the opening words and returns the statement's kind; the statement name is set to
// their text.
TStatementKind ReadOpeningWords(TExpressionParser& parser) {
  const TOpeningWord* opening = FindWord<TOpeningWord>(parser, kOpeningWords);
  if (opening == nullptr) parser.RaiseExpected(kStatementWords);
  const std::size_t start = parser.TokenStart();
  parser.NextToken();
  TStatementKind kind = opening->kind;
  if (!opening->secondWords.empty()) {
    const TSecondWord* second = FindWord(parser, opening->secondWords);
    if (second == nullptr) parser.RaiseExpected(opening->expected);
    if (second->kind != K::skNone) kind = second->kind;
    parser.NextToken();
  }
  std::string name = WithoutLineBreaks(parser.TextBetween(start, parser.PreviousTokenEnd()));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  parser.SetStatementName(name + " SQL statement");
  return kind;
}

// ";" or the end of the text; the ";" stays the current token, so nothing after it is read.
void RequireEndOfStatement(const TExpressionParser& parser) {
  if (!parser.AtEnd() && !parser.TokenIsChar(';')) parser.RaiseExpected("end of statement");
}

}  // namespace

void ParseStatement(TExpressionParser& parser, TDataQuery& root) {
  parser.SetStatementName("SQL statement");
  parser.SetCurrentQuery(&root);
  TParserHooks hooks = parser.Hooks();
  hooks.parseSubQuery = ParseSubQuery;
  parser.SetHooks(std::move(hooks));

  const std::size_t start = parser.TokenStart();
  if (parser.SkipChar('(')) {
    root.parenthesised = true;
    if (!parser.TokenIs("SELECT")) parser.RaiseExpected("SELECT");
  }
  const std::int32_t line = parser.TokenLine();
  const std::int32_t column = parser.TokenColumn();
  root.kind = ReadOpeningWords(parser);
  // The other kinds' grammars are not written yet.
  if (root.kind != K::skSelect) parser.RaiseAt("Statement not supported yet", line, column);
  ParseSelectAfterWord(parser, root);
  RequireEndOfStatement(parser);
  root.text = parser.TextBetween(start, parser.PreviousTokenEnd());
}

}  // namespace kura
