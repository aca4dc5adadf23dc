/*
 * Tests the site address check against accepted and refused forms. It also tests that each option
 * wrapper throws an EUsageError whose message starts with the option and contains the bad value.
 */
#include "app/command_options.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace questlist {
namespace {

TEST(ParseSiteAddressTest, TakesOnlyAPlainHttpHostAndPort) {
  // Each pair is an input and the expected trimmed address, or nothing where the input must be
  // refused.
  const std::initializer_list<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"http://quests.example", "http://quests.example"},
      {"http://quests.example/", "http://quests.example"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://[::1]:80/", "http://[::1]:80"},
      {"http://[::1]", "http://[::1]"},
      {"https://quests.example", std::nullopt},
      {"http://", std::nullopt},
      {"http:///", std::nullopt},
      {"http://quests.example//", std::nullopt},
      {"http://quests.example/lanthor", std::nullopt},  // the page paths are added to the host
      {"http://quests.example?x=1", std::nullopt},
      {"http://quests.example/#top", std::nullopt},
      {"http://user@quests.example", std::nullopt},
      {"http://quests.example:0", std::nullopt},
      {"http://quests.example:65536", std::nullopt},
      {"http://quests.example:", std::nullopt},
      {"http://quests example", std::nullopt},
      {"http://[::1", std::nullopt},
  };
  for (const auto& [text, site] : cases) EXPECT_EQ(ParseSiteAddress(text), site) << text;
}

TEST(CommandOptionTest, BadValuesNameTheOptionAndTheValue) {
  EXPECT_EQ(HROption("40"), 40);
  // Valid values must pass through unchanged before the failures are tried.
  EXPECT_EQ(TodayOption("2026-12-10"), std::chrono::year_month_day(std::chrono::year(2026), std::chrono::December,
                                                                   std::chrono::day(10)));
  const std::initializer_list<std::pair<std::string, std::string>> failures = {
      {"--hr", "-1"}, {"--hr", "4x"}, {"--today", "2026-02-30"}, {"--today", "10.12.2026"}, {"--site", "ftp://x"}};
  for (const auto& [option, value] : failures) {
    try {
      if (option == "--hr") HROption(value);
      if (option == "--today") TodayOption(value);
      if (option == "--site") SiteOption(value);
      // Reached only when no wrapper threw, which means the value was wrongly accepted.
      ADD_FAILURE() << option << " took " << value;
    } catch (const EUsageError& error) {
      // rfind from position 0 can match only at the start, so this checks that the message begins
      // with the option name.
      EXPECT_EQ(std::string(error.what()).rfind(option, 0), 0u) << error.what();
      EXPECT_NE(std::string(error.what()).find(value), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace questlist
