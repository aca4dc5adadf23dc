/*
 * Renders JSON with two-blank indentation, using a stack that records for each open container
 * whether it has a value yet. Every key and value starts with BeginValue, which places the comma
 * and line break; Key sets afterKey_ so that the next value stays on the key's line.
 */
#include "tools/kura/json_writer.h"

#include <array>
#include <cstdio>

namespace kura::tool {

std::string JsonQuoted(std::string_view utf8) {
  std::string quoted = "\"";
  for (const char character : utf8) {
    switch (character) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        // The cast keeps bytes from 0x80 up, negative as signed char, from being taken for control
        // characters.
        if (static_cast<unsigned char>(character) < 0x20) {
          std::array<char, 8> escape{};
          std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(character));
          quoted += escape.data();
        } else {
          quoted += character;
        }
    }
  }
  quoted += '"';
  return quoted;
}

void TJsonWriter::NewLine() {
  out_ << '\n' << std::string(containerHasValues_.size() * 2, ' ');
}

void TJsonWriter::BeginValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (containerHasValues_.empty()) return;
  if (containerHasValues_.back()) out_ << ',';
  containerHasValues_.back() = true;
  NewLine();
}

void TJsonWriter::Open(char bracket) {
  BeginValue();
  out_ << bracket;
  containerHasValues_.push_back(false);
}

void TJsonWriter::Close(char bracket) {
  const bool hasValues = containerHasValues_.back();
  containerHasValues_.pop_back();
  // The stack is popped first, so a filled container closes at its parent's indentation; an empty
  // one closes on its opening line as "[]".
  if (hasValues) NewLine();
  out_ << bracket;
  if (containerHasValues_.empty()) out_ << '\n';
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

void TJsonWriter::Key(std::string_view name) {
  BeginValue();
  out_ << JsonQuoted(name) << ": ";
  afterKey_ = true;
}

void TJsonWriter::String(std::string_view utf8) {
  BeginValue();
  out_ << JsonQuoted(utf8);
}

void TJsonWriter::Literal(std::string_view text) {
  BeginValue();
  out_ << text;
}

}  // namespace kura::tool
