/*
 * Turns a downloaded page into the cp932 text of its root's innerHTML: it checks the size, detects
 * the charset, converts the bytes after any byte-order mark to UTF-8, serialises the inner HTML
 * and converts the result to cp932.
 */
#include "platform/browser/page_normaliser.h"

#include "platform/browser/inner_html.h"
#include "platform/browser/page_charset.h"
#include "platform/text/charset.h"

namespace kura::platform {

std::string NormalisePage(std::string_view rawBytes, std::string_view headerCharset) {
  if (rawBytes.size() > kMaxPageBytes) {
    throw EPageError("page of " + std::to_string(rawBytes.size()) + " bytes is too large (at most " +
                     std::to_string(kMaxPageBytes) + ")");
  }
  const PageEncoding encoding = DetectPageEncoding(rawBytes, headerCharset);
  try {
    const std::string utf8 = ToUtf8(rawBytes.substr(encoding.bomSize), encoding.charset);
    return Utf8ToCp932(RootInnerHtml(utf8));
  } catch (const ECharsetError& error) {
    throw EPageError("page in " + encoding.charset + " cannot be read: " + error.what());
  }
}

}  // namespace kura::platform
