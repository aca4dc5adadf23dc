#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/charset.h"

// Walking an SQL script in the engine's cp932 character by character, keeping the line and
// column as the parser counts them: lines end at LF, CR LF or CR; columns count bytes from
// 1. A double-byte character's second byte is never taken for a quote, bracket or ";".
namespace kura {

class TScriptScanner {
 public:
  // `text` must outlive the scanner; it starts at `position` (0-based) on `line` and
  // `column`.
  explicit TScriptScanner(std::string_view text, std::size_t position = 0, std::int32_t line = 1,
                          std::int32_t column = 1) noexcept
      : text_(text), position_(position), line_(line), lineStart_(position - static_cast<std::size_t>(column - 1)) {}

  bool AtEnd() const noexcept { return position_ >= text_.size(); }
  bool At(std::string_view what) const noexcept { return text_.substr(position_).starts_with(what); }
  std::size_t Position() const noexcept { return position_; }
  std::int32_t Line() const noexcept { return line_; }
  std::int32_t Column() const noexcept { return static_cast<std::int32_t>(position_ - lineStart_) + 1; }
  char Current() const noexcept { return text_[position_]; }
  bool AtBlank() const noexcept { return static_cast<unsigned char>(text_[position_]) <= ' '; }
  bool AtLineEnd() const noexcept { return At("\n") || At("\r"); }

  // Past one character: a line end (CR LF being one), a cp932 double-byte character or a byte.
  void Step() noexcept {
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
  bool StepPast(std::string_view closing) noexcept {
    while (!AtEnd()) {
      if (At(closing)) {
        position_ += closing.size();
        return true;
      }
      Step();
    }
    return false;
  }

  // Past a comment ("--" to the line end, "/*" through "*/") when one starts here; false
  // when none does.
  bool SkipComment() noexcept {
    if (At("--")) {
      while (!AtEnd() && !AtLineEnd()) Step();
      return true;
    }
    if (!At("/*")) return false;
    position_ += 2;
    StepPast("*/");
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_;
  std::int32_t line_;
  std::size_t lineStart_;
};

// What closes a string or name that `opening` opens ("'", "\"", "]"); empty for any other
// character.
constexpr std::string_view ClosingOf(char opening) noexcept {
  switch (opening) {
    case '\'': return "'";
    case '"': return "\"";
    case '[': return "]";
    default: return {};
  }
}

}  // namespace kura
