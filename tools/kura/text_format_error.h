#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Errors of the tab-separated text format of `kura load` and `kura dump`.
namespace kura::tool {

// A text the format refuses; what() is the reason ("\"12x\" is not an integer").
class ETextFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value or header name the format refuses, naming the field (in UTF-8), so that a
// command needs only to add the row: "field \"Price\": \"12x\" is not an integer".
class EFieldTextError : public ETextFormatError {
 public:
  EFieldTextError(std::string fieldName, const std::string& reason);

  const std::string& FieldName() const noexcept { return fieldName_; }
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::string fieldName_;
  std::string reason_;
};

// A UTF-8 text in double quotes for a message, cut after 40 bytes (on a character
// boundary) so that a long value does not flood the message.
std::string QuotedForMessage(std::string_view utf8);

}  // namespace kura::tool
