/*
 * Converts between cp932 bytes and UTF-16 with ICU converters, one decoder and one encoder per
 * thread. Each is opened on its first use in a thread and closed when that thread ends. The
 * decoder turns every byte sequence ICU cannot map into kNotCp932 instead of failing. The encoder
 * stops at the first character cp932 cannot hold, but it accepts fallback mappings. Both
 * conversions write into a stack array when the text is short, or into a heap array sized from the
 * input. Set-up failures throw ECharsetError.
 */
#include "platform/text/cp932_utf16.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

using ConverterPtr = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// Only failure codes throw. ICU warnings are positive codes and pass through, and the ICU error
// name is appended to the message.
void ThrowOnFailure(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) throw ECharsetError(std::string(what) + ": " + u_errorName(status));
}

void WriteNotCp932(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                   UConverterCallbackReason reason, UErrorCode* status) {
  // ICU numbers the reasons unassigned, illegal and irregular before reset, close and clone. Only
  // the first three need replacement text.
  if (reason > UCNV_IRREGULAR) return;  // reset, close and clone need no output
  *status = U_ZERO_ERROR;
  static const UChar kReplacement[] = {kNotCp932};
  ucnv_cbToUWriteUChars(args, kReplacement, 1, 0, status);
}

ConverterPtr OpenCp932() {
  const std::string name(kCp932);
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name.c_str(), &status), &ucnv_close);
  ThrowOnFailure(status, "cp932 converter");
  return converter;
}

// Converters keep state and must not be shared between threads.
UConverter* ThreadDecoder() {
  // The converter is built once per thread. If the lambda throws, the variable stays uninitialised
  // and the next call in that thread tries again.
  thread_local const ConverterPtr decoder = [] {
    ConverterPtr converter = OpenCp932();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), WriteNotCp932, nullptr, nullptr, nullptr, &status);
    ThrowOnFailure(status, "cp932 decoder set-up");
    return converter;
  }();
  return decoder.get();
}

UConverter* ThreadStrictEncoder() {
  thread_local const ConverterPtr encoder = [] {
    ConverterPtr converter = OpenCp932();
    UErrorCode status = U_ZERO_ERROR;
    // With the stop callback, the error stays set, so ucnv_fromUChars returns a failure code for
    // an unmappable character.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    // Best-fit mappings count: the wave dash is stored as the full-width tilde.
    ucnv_setFallback(converter.get(), true);
    // ucnv_setFallback takes no status, so this single check covers the callback set-up.
    ThrowOnFailure(status, "cp932 encoder set-up");
    return converter;
  }();
  return encoder.get();
}

}  // namespace

TCp932AsUtf16::TCp932AsUtf16(std::string_view cp932) {
  // Each byte yields at most one code unit.
  if (cp932.size() > kStackUnits) {
    heap_ = std::make_unique<char16_t[]>(cp932.size());
    data_ = heap_.get();
  } else {
    data_ = stack_.data();
  }
  // Empty input keeps length_ at 0, with data_ pointing at stack_.
  if (cp932.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(ThreadDecoder(), data_, static_cast<int32_t>(cp932.size()),
                                       cp932.data(), static_cast<int32_t>(cp932.size()), &status);
  // Output that exactly fills the buffer, such as 4 ASCII bytes into 4 units, gives only a
  // not-terminated warning, which does not throw.
  ThrowOnFailure(status, "cp932 to UTF-16");
  length_ = static_cast<std::size_t>(length);
}

bool AppendAsCp932(std::u16string_view text, std::string& out) {
  std::array<char, 16> stackBytes;
  std::unique_ptr<char[]> heapBytes;
  // A cp932 character takes at most two bytes per code unit. So 8 units fit in the 16 stack bytes,
  // and 9 units need an 18-byte heap buffer.
  const std::size_t capacity = text.size() * 2;
  char* bytes = stackBytes.data();
  if (capacity > stackBytes.size()) {
    heapBytes = std::make_unique<char[]>(capacity);
    bytes = heapBytes.get();
  }
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(ThreadStrictEncoder(), bytes, static_cast<int32_t>(capacity), text.data(),
                                         static_cast<int32_t>(text.size()), &status);
  // Returning before the append leaves `out` exactly as it was.
  if (U_FAILURE(status)) return false;
  out.append(bytes, static_cast<std::size_t>(length));
  return true;
}

}  // namespace kura::platform
