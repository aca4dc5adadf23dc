#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kura::tool {

// Writes one JSON value to a stream, indented by two blanks per level. Members of an
// object are written as Key() followed by a value or a nested container. Texts must be
// UTF-8; they are escaped as JSON requires.
class TJsonWriter {
 public:
  explicit TJsonWriter(std::ostream& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view name);

  void String(std::string_view utf8);
  template <std::integral T>
  void Number(T value) {
    Literal(std::to_string(value));
  }
  void Bool(bool value) { Literal(value ? "true" : "false"); }
  void Null() { Literal("null"); }

 private:
  void Literal(std::string_view text);
  // Separates the value from its predecessor and indents it (after a key: nothing).
  void BeginValue();
  void Open(char bracket);
  void Close(char bracket);
  void NewLine();

  std::ostream& out_;
  // Per open container: whether it has a value yet.
  std::vector<bool> containerHasValues_;
  bool afterKey_ = false;
};

// The JSON string literal of a UTF-8 text, quotes included.
std::string JsonQuoted(std::string_view utf8);

}  // namespace kura::tool
