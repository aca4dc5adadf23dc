#include "platform/text/halfwidth.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

std::u16string_view View(const icu::UnicodeString& text) {
  return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

bool RoundTripsThroughCp932(const icu::UnicodeString& text) {
  return ToUtf16(FromUtf16(View(text), kCp932), kCp932) == View(text);
}

// The characters of the transform's source set whose half-width form cp932 can hold.
// Computed once per transliterator; the source set has a few hundred characters.
std::unique_ptr<icu::UnicodeSet> Cp932MappableSource(const icu::Transliterator& transform) {
  icu::UnicodeSet source;
  transform.getSourceSet(source);
  auto mappable = std::make_unique<icu::UnicodeSet>();
  for (int32_t range = 0; range < source.getRangeCount(); ++range) {
    for (UChar32 c = source.getRangeStart(range); c <= source.getRangeEnd(range); ++c) {
      icu::UnicodeString mapped(c);
      transform.transliterate(mapped);
      if (RoundTripsThroughCp932(mapped)) mappable->add(c);
    }
  }
  mappable->freeze();
  return mappable;
}

std::unique_ptr<icu::Transliterator> CreateHalfWidthTransform() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> transform(
      icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !transform) {
    throw ECharsetError(std::string("half-width transform unavailable: ") + u_errorName(status));
  }
  transform->adoptFilter(Cp932MappableSource(*transform).release());
  return transform;
}

// Creating the transform parses rules and builds the filter, so each thread keeps one;
// a transliterator must not be shared between threads without a lock.
const icu::Transliterator& ThreadHalfWidthTransform() {
  thread_local const std::unique_ptr<icu::Transliterator> transform = CreateHalfWidthTransform();
  return *transform;
}

}  // namespace

std::string ToHalfWidthCp932(std::string_view cp932) {
  if (cp932.empty()) return {};
  const std::u16string utf16 = ToUtf16(cp932, kCp932);
  icu::UnicodeString text(utf16.data(), static_cast<int32_t>(utf16.size()));
  ThreadHalfWidthTransform().transliterate(text);
  return FromUtf16(View(text), kCp932);
}

}  // namespace kura::platform
