/*
 * Escapes and unescapes values of the text format with two mirrored tables: EscapeLetter maps
 * backslash, tab, CR and LF to a letter, and EscapedCharacter maps each letter back.
 */
#include "tools/kura/text_escapes.h"

#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

constexpr char kEscape = '\\';

// The character an escape letter stands for; '\0' for a letter that is no escape.
char EscapedCharacter(char letter) {
  switch (letter) {
    case '\\':
      return '\\';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'n':
      return '\n';
    default:
      return '\0';
  }
}

// The escape letter of a character that must be escaped; '\0' for any other.
char EscapeLetter(char character) {
  switch (character) {
    case '\\':
      return '\\';
    case '\t':
      return 't';
    case '\r':
      return 'r';
    case '\n':
      return 'n';
    default:
      return '\0';
  }
}

}  // namespace

std::string EscapeText(std::string_view text) {
  std::string escaped;
  // Escaping only grows the text, so its size is a lower bound.
  escaped.reserve(text.size());
  for (const char character : text) {
    if (const char letter = EscapeLetter(character); letter != '\0') {
      escaped += kEscape;
      escaped += letter;
    } else {
      escaped += character;
    }
  }
  return escaped;
}

std::string UnescapeText(std::string_view escaped) {
  std::string text;
  // Unescaping only shrinks the text, so its size is an upper bound.
  text.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != kEscape) {
      text += escaped[i];
      continue;
    }
    // A backslash as the last byte has no letter to pair with.
    if (i + 1 == escaped.size()) throw ETextFormatError("a lone backslash ends the value");
    const char letter = escaped[++i];
    const char character = EscapedCharacter(letter);
    // '\0' also marks \N, so a NULL text that reaches here is refused, while "a\tb" gives a, tab,
    // b.
    if (character == '\0') {
      // Only a visible ASCII letter is quoted in the message; a control byte or a non-ASCII byte
      // is named only as a backslash.
      const bool printable = letter > ' ' && letter < 0x7F;
      throw ETextFormatError((printable ? std::string("\"\\") + letter + "\"" : std::string("a backslash")) +
                             " is no escape (use \\\\, \\t, \\r or \\n; \\N alone is NULL)");
    }
    text += character;
  }
  return text;
}

}  // namespace kura::tool
