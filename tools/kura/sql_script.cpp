/*
 * Cuts a cp932 script into statements in one scanner pass. The first character that is neither
 * blank nor inside a skipped comment opens a statement. A ";" met outside strings, names and
 * comments closes it.
 */
#include "tools/kura/sql_script.h"

#include "engine/sql/script_scanner.h"

namespace kura::tool {
namespace {

constexpr char kStatementEnd = ';';

// The statement being read: where its first character lies.
struct TStatementStart {
  std::size_t position = 0;
  std::int32_t line = 1;
  std::int32_t column = 1;
};

TStatementStart StartAt(const TScriptScanner& scanner) {
  return {.position = scanner.Position(), .line = scanner.Line(), .column = scanner.Column()};
}

TScriptStatement StatementFrom(std::string_view script, const TStatementStart& start, std::size_t end) {
  return {.text = std::string(script.substr(start.position, end - start.position)),
          .line = start.line,
          .column = start.column};
}

}  // namespace

TSplitScript SplitScript(std::string_view cp932Script) {
  TSplitScript split;
  TScriptScanner scanner(cp932Script);
  std::optional<TStatementStart> start;
  while (!scanner.AtEnd()) {
    // A ";" with no statement open, as in ";;", adds nothing.
    if (scanner.Current() == kStatementEnd) {
      if (start) split.statements.push_back(StatementFrom(cp932Script, *start, scanner.Position()));
      start.reset();
      scanner.Step();
    } else if (scanner.AtBlank()) {
      scanner.Step();
    } else if (scanner.At("--")) {
      // A comment inside a statement stays in its text, because the text is cut from the start
      // position up to the ";".
      scanner.SkipComment();
    } else if (scanner.At("/*")) {
      const TStatementStart comment = StartAt(scanner);
      scanner.Step();
      scanner.Step();
      // An open comment is the start of what follows.
      if (!scanner.StepPast("*/") && !start) start = comment;
    } else {
      if (!start) start = StartAt(scanner);
      const std::string_view closing = ClosingOf(scanner.Current());
      scanner.Step();
      // A doubled quote, as in 'it''s;', reads as two strings in a row, so the ";" inside stays
      // covered.
      if (!closing.empty()) scanner.StepPast(closing);
    }
  }
  if (start) split.rest = StatementFrom(cp932Script, *start, cp932Script.size());
  return split;
}

}  // namespace kura::tool
