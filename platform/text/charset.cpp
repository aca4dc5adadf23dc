/*
 * Converts between byte charsets and Unicode with ICU converters, and searches cp932 text by
 * character. Each conversion opens its own converter, owned by a unique_ptr that closes it, and
 * first sets how bad input is handled. Decoding writes "?" through a callback, while encoding
 * substitutes "?" and allows fallback mappings. The UTF-8 paths always pass through UTF-16: UTF-8
 * input is decoded by ICU's UTF-8 converter, and UTF-8 output comes from u_strToUTF8WithSub.
 */
#include "platform/text/charset.h"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

namespace kura::platform {
namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The name is copied because ucnv_open needs a NUL-terminated string, and a string_view need not
// end in one.
ConverterPtr OpenConverter(std::string_view charset) {
  const std::string name(charset);
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !converter) {
    throw ECharsetError("unknown character set \"" + name + "\"");
  }
  return converter;
}

// Writes "?" for every invalid or unmappable byte sequence on the way to Unicode.
void QuestionMarkToUnicode(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close and clone need no output
  *status = U_ZERO_ERROR;
  // With the status cleared, conversion goes on past the bad bytes; each bad sequence ICU reports
  // yields one "?".
  static const UChar kQuestion[] = {u'?'};
  ucnv_cbToUWriteUChars(args, kQuestion, 1, 0, status);
}

void ThrowOnFailure(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) {
    throw ECharsetError(std::string(what) + ": " + u_errorName(status));
  }
}

}  // namespace

std::size_t FindCp932(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (needle.empty() || needle.size() > haystack.size()) return std::string_view::npos;
  // last is the final offset at which the needle still fits; the size test above keeps it from
  // wrapping below zero.
  const std::size_t last = haystack.size() - needle.size();
  std::size_t pos = 0;
  while (pos <= last) {
    if (pos >= from && haystack.compare(pos, needle.size(), needle) == 0) return pos;
    // Stepping from 0 instead of jumping to from keeps pos on character boundaries. In 83 5C 5C, a
    // search for "\" steps from 0 straight to 2 and never tests the trail byte at 1.
    pos += IsCp932LeadByte(static_cast<unsigned char>(haystack[pos])) ? 2 : 1;
  }
  return std::string_view::npos;
}

bool IsKnownCharset(std::string_view charset) {
  const std::string name(charset);
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name.c_str(), &status));
  return U_SUCCESS(status) && converter;
}

std::u16string ToUtf16(std::string_view bytes, std::string_view charset) {
  ConverterPtr converter = OpenConverter(charset);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), QuestionMarkToUnicode, nullptr, nullptr, nullptr, &status);
  ThrowOnFailure(status, "converter set-up");
  // Every byte yields at most two UTF-16 units (a surrogate pair from a 4-byte sequence
  // yields fewer), so twice the byte count always suffices.
  std::u16string result(bytes.size() * 2 + 1, u'\0');
  const int32_t length =
      ucnv_toUChars(converter.get(), result.data(), static_cast<int32_t>(result.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  ThrowOnFailure(status, "conversion to Unicode");
  // The returned length leaves out the terminating zero that ucnv_toUChars writes, so the resize
  // drops it along with the unused space.
  result.resize(static_cast<std::size_t>(length));
  return result;
}

std::string FromUtf16(std::u16string_view text, std::string_view charset) {
  ConverterPtr converter = OpenConverter(charset);
  UErrorCode status = U_ZERO_ERROR;
  // Each unmappable character becomes one "?".
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  ThrowOnFailure(status, "converter set-up");
  // Fallback mappings take the look-alikes Windows maps to cp932 characters: the wave
  // dash U+301C becomes the full-width tilde 81 60 instead of "?".
  ucnv_setFallback(converter.get(), true);
  // The macro sizes the buffer for the worst case of the converter's longest character, so the
  // output always fits.
  std::string result(static_cast<std::size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(
                         static_cast<int32_t>(text.size()), ucnv_getMaxCharSize(converter.get()))),
                     '\0');
  const int32_t length =
      ucnv_fromUChars(converter.get(), result.data(), static_cast<int32_t>(result.size()),
                      text.data(), static_cast<int32_t>(text.size()), &status);
  ThrowOnFailure(status, "conversion from Unicode");
  result.resize(static_cast<std::size_t>(length));
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // This first call only measures. With no buffer, ICU reports U_BUFFER_OVERFLOW_ERROR and the
  // needed length, so that error alone is expected. Unpaired surrogates count as "?".
  u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), u'?',
                     nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) ThrowOnFailure(status, "conversion to UTF-8");
  std::string result(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(result.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()),
                     u'?', nullptr, &status);
  // The buffer leaves no room for a terminator, so U_STRING_NOT_TERMINATED_WARNING is the normal
  // outcome here.
  if (status != U_STRING_NOT_TERMINATED_WARNING) ThrowOnFailure(status, "conversion to UTF-8");
  return result;
}

// Going through ICU's UTF-8 converter turns malformed UTF-8 into "?", as with any other charset.
std::u16string Utf8ToUtf16(std::string_view utf8) { return ToUtf16(utf8, "UTF-8"); }

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
  return Utf16ToUtf8(ToUtf16(bytes, charset));
}

std::string FromUtf8(std::string_view utf8, std::string_view charset) {
  return FromUtf16(Utf8ToUtf16(utf8), charset);
}

}  // namespace kura::platform
