#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "tools/kura/command.h"

namespace kura::tool {

// A number of type T from the command line: decimal, or hexadecimal after "0x". EUsageError
// naming `what` for anything else or a value that T cannot hold.
template <typename T>
T ParseNumberArgument(std::string_view text, std::string_view what) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw EUsageError("invalid " + std::string(what) + ": " + std::string(text));
  }
  return value;
}

}  // namespace kura::tool
