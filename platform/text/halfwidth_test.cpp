/*
 * Checks ToHalfWidthCp932 on a table of cp932 inputs with expected outputs, on a long input, and
 * on a call made from a second thread.
 */
#include "platform/text/halfwidth.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

// what only labels a failing case in gtest's output.
struct HalfWidthCase {
  const char* what;
  std::string cp932;
  std::string expected;
};

TEST(ToHalfWidthCp932, MapsFullWidthFormsAndKeepsTheRest) {
  const HalfWidthCase cases[] = {
      {"katakana", "\x83\x6C\x83\x62\x83\x67\x83\x4A\x83\x74\x83\x46",  // ネットカフェ
       "\xC8\xAF\xC4\xB6\xCC\xAA"},
      {"tilde", "\x81\x60", "~"},                                       // ～
      {"letters and digits", "\x82\x60\x82\x82\x82\x4F\x82\x58", "Ab09"},  // Ａｂ０９
      {"ideographic space", "a\x81\x40" "b", "a b"},
      {"voiced katakana splits", "\x83\x4B", "\xB6\xDE"},  // ガ -> ｶﾞ
      {"semi-voiced katakana splits", "\x83\x70", "\xCA\xDF"},  // パ -> ﾊﾟ
      {"kanji stay", "\x8A\xBF\x8E\x9A", "\x8A\xBF\x8E\x9A"},  // 漢字
      {"hiragana stay", "\x82\xA0", "\x82\xA0"},               // あ
      {"half-width text stays", "LV1 \xC8", "LV1 \xC8"},
      // cp932 lacks the half-width arrow, box and yen forms: these keep their form.
      {"arrow, square, yen stay", "\x81\xA8\x81\xA1\x81\x8F", "\x81\xA8\x81\xA1\x81\x8F"},  // →■￥
      {"empty", "", ""},
  };
  for (const HalfWidthCase& c : cases) {
    EXPECT_EQ(ToHalfWidthCp932(c.cp932), c.expected) << c.what;
  }
}

TEST(ToHalfWidthCp932, MapsLongTextsWhole) {
  std::string fullWidth;
  // 600 bytes in must give 300 bytes out, so no character is lost at any buffer boundary.
  for (int i = 0; i < 300; ++i) fullWidth += "\x82\x60";  // Ａ
  EXPECT_EQ(ToHalfWidthCp932(fullWidth), std::string(300, 'A'));
}

TEST(ToHalfWidthCp932, WorksOnEveryThread) {
  std::string fromThread;
  // The worker builds its own thread_local transform, and the main thread then uses its own, so
  // both results must agree.
  std::thread worker([&fromThread] { fromThread = ToHalfWidthCp932("\x82\x60"); });
  worker.join();
  EXPECT_EQ(fromThread, "A");
  EXPECT_EQ(ToHalfWidthCp932("\x82\x60"), "A");
}

}  // namespace
}  // namespace kura::platform
