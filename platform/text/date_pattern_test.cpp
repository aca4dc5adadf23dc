/*
 * Table-driven checks of ClassicDatePattern and PatternSeparator. They cover quoting, dropped
 * fields, spacing and format controls, and patterns that have no separator.
 */
#include "platform/text/date_pattern.h"

#include <gtest/gtest.h>

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

// Compares in UTF-8 so that gtest prints mismatches as readable text rather than as code units.
std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

TEST(ClassicDatePattern, MapsIcuFieldsToClassicLetters) {
  const struct {
    std::u16string icu;
    std::u16string classic;
  } cases[] = {
      {u"y/MM/dd", u"yyyy/mm/dd"},
      {u"M/d/yy", u"m/d/yyyy"},
      {u"EEEE, MMMM d, y", u"dddd, mmmm d, yyyy"},
      {u"EEE d MMM y G", u"ddd d mmm yyyy gg"},
      {u"y\u5E74M\u6708d\u65E5EEEE", u"yyyy'\u5E74'm'\u6708'd'\u65E5'dddd"},  // y年M月d日EEEE
      {u"d 'de' MMMM 'de' y", u"d' de 'mmmm' de 'yyyy"},
      {u"h:mm:ss\u202Fa", u"h:nn:ss ampm"},
      {u"HH:mm", u"hh:nn"},
      {u"H.mm.ss.SSS", u"h.nn.ss.zzz"},
      {u"d\u200F/M\u200F/y", u"d/m/yyyy"},
      {u"h 'o''clock' a", u"h\" o'clock \"ampm"},
      {u"HH:mm:ss zzzz", u"hh:nn:ss"},
      {u"cccc", u"dddd"},
  };
  // Streams the input pattern so that a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(Utf8(ClassicDatePattern(c.icu)), Utf8(c.classic)) << Utf8(c.icu);
}

TEST(PatternSeparator, TakesTheFirstSeparatorBetweenFields) {
  const struct {
    std::u16string icu;
    std::u16string separator;
  } cases[] = {
      {u"y/MM/dd", u"/"},
      {u"dd.MM.yy", u"."},
      {u"H:mm:ss", u":"},
      {u"yy. M. d.", u"."},
      {u"d\u200F/M\u200F/y", u"/"},
      {u"y\u5E74M\u6708d\u65E5", u"\u5E74"},
      {u"'week' w", u""},
      {u"MMMM", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(PatternSeparator(c.icu)), Utf8(c.separator)) << Utf8(c.icu);
}

}  // namespace
}  // namespace kura::platform
