/*
 * Cuts a SQL script one statement at a time, rewriting each ":name" parameter as "?" and
 * collecting the names in order. CutStatement drives a TScriptScanner from the position a previous
 * cut returned. SkipFiller copies the leading blanks and comments, and the main loop copies text
 * up to a ";" while stepping over strings, bracketed names and comments as whole units.
 * ReadParameterName consumes the name after each ":". After the ";", the following filler is
 * skipped so that `next` points at the next statement.
 */
#include "components/query_script.h"

#include "engine/sql/script_scanner.h"

namespace kura {
namespace {

// Only ASCII letters, digits and underscore count, so any other byte ends an unquoted name.
bool IsNameCharacter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Past blanks and comments; the bytes passed are copied to `out` when given.
void SkipFiller(TScriptScanner& scanner, std::string_view script, std::string* out) {
  while (!scanner.AtEnd()) {
    const std::size_t start = scanner.Position();
    if (scanner.AtBlank()) {
      scanner.Step();
    } else if (!scanner.SkipComment()) {
      return;
    }
    // Text is copied only after a step was taken; the return above leaves `out` untouched.
    if (out != nullptr) out->append(script.substr(start, scanner.Position() - start));
  }
}

// The name of a parameter whose ":" was just passed; the scanner ends after it.
std::string ReadParameterName(TScriptScanner& scanner, std::string_view script) {
  if (scanner.AtEnd()) return {};
  const char opening = scanner.Current();
  if (opening == '"' || opening == '[') {
    const std::string_view closing = ClosingOf(opening);
    std::string name;
    scanner.Step();
    while (!scanner.AtEnd()) {
      if (scanner.At(closing)) {
        scanner.Step();
        // A doubled quote stands for one inside a quoted name.
        if (opening != '"' || scanner.AtEnd() || !scanner.At(closing)) break;
      }
      const std::size_t start = scanner.Position();
      scanner.Step();
      name.append(script.substr(start, scanner.Position() - start));
    }
    return name;
  }
  // An unquoted name may be empty, as in ":," which gives "".
  const std::size_t start = scanner.Position();
  while (!scanner.AtEnd() && IsNameCharacter(scanner.Current())) scanner.Step();
  return std::string(script.substr(start, scanner.Position() - start));
}

}  // namespace

TCutStatement CutStatement(std::string_view script, const TScriptPosition& from) {
  TCutStatement cut;
  TScriptScanner scanner(script, from.offset, from.line, from.column);
  SkipFiller(scanner, script, &cut.text);
  // A ";" inside a string or comment is never seen here, because those are stepped over whole
  // below.
  while (!scanner.AtEnd() && scanner.Current() != ';') {
    const std::size_t start = scanner.Position();
    cut.empty = false;
    if (scanner.Current() == ':') {
      scanner.Step();
      cut.placeholderNames.push_back(ReadParameterName(scanner, script));
      // The ":" and its name are dropped from the text and replaced by one "?".
      cut.text += '?';
      continue;
    }
    // A character that opens a string or name is stepped over up to its closer. 'it''s' reads as
    // two adjacent strings, and the copied text is unchanged.
    if (!scanner.SkipComment()) {
      const std::string_view closing = ClosingOf(scanner.Current());
      scanner.Step();
      if (!closing.empty()) scanner.StepPast(closing);
    }
    cut.text.append(script.substr(start, scanner.Position() - start));
  }
  // The loop stopped at a ";", which is passed along with the filler after it; a lone ";" gives a
  // cut that stays empty.
  if (!scanner.AtEnd()) {
    scanner.Step();
    SkipFiller(scanner, script, nullptr);
  }
  cut.next = {.offset = scanner.Position(), .line = scanner.Line(), .column = scanner.Column()};
  return cut;
}

}  // namespace kura
