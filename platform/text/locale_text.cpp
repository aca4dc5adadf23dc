/*
 * Turns locale texts that ICU gives in UTF-16 into the engine's byte strings. Fold first makes the
 * spacing plain with PlainSpacing, then runs ICU's "Latin-ASCII" transform, then converts the
 * result to cp932 with FromUtf16. The cp932 flavour filters that transform to the characters
 * outside cp932's round-trip set, so only characters cp932 cannot hold are folded. The ASCII
 * flavour folds every Latin character. Each thread builds its own transform of each flavour on
 * first use and keeps it.
 */
#include "platform/text/locale_text.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

void ThrowOnFailure(UErrorCode status, const char* what) {
  // Any ICU failure status becomes an ECharsetError that names the step and ICU's error name.
  if (U_FAILURE(status)) throw ECharsetError(std::string(what) + ": " + u_errorName(status));
}

// The characters cp932 holds and gives back unchanged.
std::unique_ptr<icu::UnicodeSet> Cp932Repertoire() {
  UErrorCode status = U_ZERO_ERROR;
  const std::string name(kCp932);
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name.c_str(), &status),
                                                               &ucnv_close);
  ThrowOnFailure(status, "cp932 converter");
  auto repertoire = std::make_unique<icu::UnicodeSet>();
  // The round-trip set holds only the characters that convert to cp932 and back to the same
  // character; characters that map one way only are not in it.
  ucnv_getUnicodeSet(converter.get(), repertoire->toUSet(), UCNV_ROUNDTRIP_SET, &status);
  ThrowOnFailure(status, "cp932 repertoire");
  return repertoire;
}

std::unique_ptr<icu::Transliterator> CreateLatinToAscii(bool keepCp932) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> transform(
      icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
  ThrowOnFailure(status, "Latin-ASCII transform");
  if (keepCp932) {
    std::unique_ptr<icu::UnicodeSet> outsideCp932 = Cp932Repertoire();
    // Complemented, the set holds exactly the characters cp932 cannot round-trip, and the
    // transform acts only on those. A character cp932 holds passes through unchanged and reaches
    // the converter as it is.
    outsideCp932->complement().freeze();
    // release hands ownership of the set to the transform, which deletes it along with itself.
    transform->adoptFilter(outsideCp932.release());
  }
  return transform;
}

// Transliterators are not safe to share between threads: each thread keeps its own.
const icu::Transliterator& ThreadLatinToAscii(bool keepCp932) {
  if (keepCp932) {
    // Each flavour has its own thread-local object, so a thread that uses both never rebuilds
    // either one.
    thread_local const std::unique_ptr<icu::Transliterator> transform = CreateLatinToAscii(true);
    return *transform;
  }
  thread_local const std::unique_ptr<icu::Transliterator> transform = CreateLatinToAscii(false);
  return *transform;
}

std::string Fold(std::u16string_view text, bool keepCp932) {
  const std::u16string plain = PlainSpacing(text);
  // A copy of the plain text, because the transform rewrites it in place.
  icu::UnicodeString folded(plain.data(), static_cast<int32_t>(plain.size()));
  ThreadLatinToAscii(keepCp932).transliterate(folded);
  // The transliterated buffer is bounded by its length, not by a terminator.
  return FromUtf16({folded.getBuffer(), static_cast<std::size_t>(folded.length())}, kCp932);
}

}  // namespace

std::u16string PlainSpacing(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t next = 0; next < length;) {
    const int32_t start = next;
    UChar32 c;
    // U16_NEXT reads one code point and moves `next` past its one or two code units, so the
    // default case copies a surrogate pair whole.
    U16_NEXT(text.data(), next, length, c);
    switch (u_charType(c)) {
      // Each Zs character, such as U+00A0 or U+202F, becomes one ASCII space.
      case U_SPACE_SEPARATOR: result.push_back(u' '); break;
      // Cf characters, such as U+200E, are dropped entirely.
      case U_FORMAT_CHAR: break;
      default: result.append(text.substr(start, next - start));
    }
  }
  return result;
}

std::string LocaleTextToCp932(std::u16string_view text) { return Fold(text, true); }

std::string LocaleTextToAscii(std::u16string_view text) { return Fold(text, false); }

}  // namespace kura::platform
