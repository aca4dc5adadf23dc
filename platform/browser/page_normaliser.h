#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kura::platform {

// A downloaded page that cannot be turned into document text.
class EPageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest page read: far beyond any real page; keeps every size within the 32-bit
// lengths of ICU and gumbo.
inline constexpr std::size_t kMaxPageBytes = 64 * 1024 * 1024;

// The cp932 text of the innerHTML of a downloaded page's <html> element, serialised
// the way the classic desktop browser wrote it (upper-case tag names, implied tags
// included). `rawBytes` is the response body as received; `headerCharset` is the
// charset parameter of its Content-Type header, empty when there was none. Characters
// that cp932 lacks become "?". Throws EPageError for a page that cannot be read.
std::string NormalisePage(std::string_view rawBytes, std::string_view headerCharset = {});

}  // namespace kura::platform
