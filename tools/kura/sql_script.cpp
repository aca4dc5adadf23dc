#include "tools/kura/sql_script.h"

#include "platform/text/charset.h"

namespace kura::tool {
namespace {

constexpr char kStatementEnd = ';';

// Walks a script character by character, keeping the line and column.
class TScriptScanner {
 public:
  explicit TScriptScanner(std::string_view text) : text_(text) {}

  bool AtEnd() const noexcept { return position_ >= text_.size(); }
  bool At(std::string_view what) const noexcept { return text_.substr(position_).starts_with(what); }
  std::size_t Position() const noexcept { return position_; }
  std::int32_t Line() const noexcept { return line_; }
  std::int32_t Column() const noexcept { return static_cast<std::int32_t>(position_ - lineStart_) + 1; }
  char Current() const noexcept { return text_[position_]; }
  bool AtBlank() const noexcept { return static_cast<unsigned char>(text_[position_]) <= ' '; }
  bool AtLineEnd() const noexcept { return At("\n") || At("\r"); }

  // Past one character: a line end (CR LF being one), a cp932 double-byte character or a byte.
  void Step() {
    const char c = text_[position_];
    if (c == '\r' || c == '\n') {
      position_ += At("\r\n") ? 2 : 1;
      ++line_;
      lineStart_ = position_;
      return;
    }
    position_ += platform::IsCp932LeadByte(static_cast<unsigned char>(c)) && position_ + 1 < text_.size() ? 2 : 1;
  }

  // Past `closing`; false when the script ends first.
  bool StepPast(std::string_view closing) {
    while (!AtEnd()) {
      if (At(closing)) {
        position_ += closing.size();
        return true;
      }
      Step();
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::int32_t line_ = 1;
  std::size_t lineStart_ = 0;
};

// What closes a string or name that `opening` opens; empty for any other character.
std::string_view ClosingOf(char opening) {
  switch (opening) {
    case '\'':
      return "'";
    case '"':
      return "\"";
    case '[':
      return "]";
    default:
      return {};
  }
}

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
    if (scanner.Current() == kStatementEnd) {
      if (start) split.statements.push_back(StatementFrom(cp932Script, *start, scanner.Position()));
      start.reset();
      scanner.Step();
    } else if (scanner.AtBlank()) {
      scanner.Step();
    } else if (scanner.At("--")) {
      while (!scanner.AtEnd() && !scanner.AtLineEnd()) scanner.Step();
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
      if (!closing.empty()) scanner.StepPast(closing);
    }
  }
  if (start) split.rest = StatementFrom(cp932Script, *start, cp932Script.size());
  return split;
}

}  // namespace kura::tool
