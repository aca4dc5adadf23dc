#include "platform/text/locales.h"

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

TEST(LocaleInstalledTest, KnowsTheBuiltInAndSystemLocalesOnly) {
  EXPECT_TRUE(LocaleInstalled(kAnsiStandardLocale));
  EXPECT_TRUE(LocaleInstalled(0x0411));   // Japanese (Japan)
  EXPECT_TRUE(LocaleInstalled(0x10407));  // German phone-book collation
  EXPECT_FALSE(LocaleInstalled(0x9999));
  EXPECT_FALSE(LocaleInstalled(0x7FFFFFFF));
}

}  // namespace
}  // namespace kura::platform
