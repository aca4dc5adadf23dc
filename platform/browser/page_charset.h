#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Which character set the bytes of a downloaded page are in, decided the way browsers
// decide it before they parse.
namespace kura::platform {

struct PageEncoding {
  std::string charset;      // an ICU converter name
  std::size_t bomSize = 0;  // bytes of byte-order mark in front of the text
};

// The ICU converter name for a charset label as servers and pages write it (surrounding
// blanks and quotes ignored), or nothing when ICU does not know the label. Every name
// Japanese pages use for cp932 gives kCp932.
std::optional<std::string> CharsetFromLabel(std::string_view label);

// The first of: a byte-order mark; the header's charset, when known; a known charset
// declared by a <meta> element within the first bytes of the page; cp932.
PageEncoding DetectPageEncoding(std::string_view rawBytes, std::string_view headerCharset);

}  // namespace kura::platform
