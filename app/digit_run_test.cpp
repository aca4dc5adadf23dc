/*
 * Tests both digit readers on empty text, text without digits, leading zeros, signs and the 32-bit
 * limit.
 */
#include "app/digit_run.h"

#include <gtest/gtest.h>

namespace questlist {
namespace {

TEST(LeadingNumber, ReadsTheDigitsAtTheStart) {
  // "2147483648" is one past the largest int32 value, and "-5" starts with no digit, so both read
  // as 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"1200z,600z", 1200}, {"z1200", 0},          {"", 0},
      {"007", 7},           {"-5", 0},             {"2147483647", 2147483647},
      {"2147483648", 0},    {"99999999999999999999z", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingNumber(text), value) << text;
}

TEST(TrailingNumber, ReadsTheDigitsAtTheEnd) {
  const std::pair<const char*, int32_t> cases[] = {
      {"HR31", 31}, {"HR", 0}, {"", 0}, {"31", 31}, {"1a2", 2}, {"x2147483648", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TrailingNumber(text), value) << text;
}

}  // namespace
}  // namespace questlist
