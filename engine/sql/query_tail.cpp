/*
 * Reads the optional clauses that end a SELECT, in a fixed order, each at most once; a clause
 * written out of that order is left unread for the caller. Numbers go through IntegerToken, which
 * accepts only an integer token whose whole source parses into the wanted type, so TOP 3000000000
 * fails to fit an int32 and gets the "Integer" expected-error.
 */
#include "engine/sql/query_tail.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/text/locales.h"

namespace kura {
namespace {

// The current token's value when it is an integer token that fits `T`.
template <typename T>
std::optional<T> IntegerToken(const TExpressionParser& parser) {
  if (parser.TokenType() != kTokenInteger) return std::nullopt;
  const std::string_view digits = parser.TokenSource();
  T value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Partial parses and overflow both yield no value.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// An installed locale: CODE and its identifier, or its name as a string.
std::uint32_t ReadLocale(TExpressionParser& parser) {
  if (parser.TokenIs("CODE")) {
    parser.NextToken();
    const std::optional<std::uint32_t> id = IntegerToken<std::uint32_t>(parser);
    // The identifier must both parse as an unsigned 32-bit value and be an installed locale, else
    // the "locale code" error.
    if (!id || !platform::LocaleInstalled(*id)) parser.RaiseExpected("locale code");
    parser.NextToken();
    return *id;
  }
  // Only a string token is looked up by name; any other token gives the "locale constant" error.
  const platform::TLocaleEntry* locale =
      parser.TokenType() == kTokenString ? platform::FindLocale(parser.TokenText()) : nullptr;
  if (locale == nullptr) parser.RaiseExpected("locale constant");
  parser.NextToken();
  return locale->localeId;
}

}  // namespace

void ReadTail(TExpressionParser& parser, TDataQuery& query) {
  if (parser.TokenIs("TOP")) {
    parser.NextToken();
    const std::optional<std::int32_t> top = IntegerToken<std::int32_t>(parser);
    if (!top) parser.RaiseExpected("Integer");
    query.top = *top;
    parser.NextToken();
  }
  if (parser.TokenIs("LOCALE")) {
    parser.NextToken();
    query.locale = ReadLocale(parser);
  }
  if (parser.TokenIs("ENCRYPTED")) {
    parser.NextToken();
    parser.RequireWord("WITH");
    // The password must be a string token.
    if (parser.TokenType() != kTokenString) parser.RaiseExpected("String");
    query.password = parser.TokenText();
    // An empty password means no encryption.
    query.encrypted = !query.password.empty();
    parser.NextToken();
  }
  if (parser.TokenIs("NOJOINOPTIMIZE")) {
    query.noJoinOptimize = true;
    parser.NextToken();
  }
  if (parser.TokenIs("JOINOPTIMIZECOSTS")) {
    query.joinOptimizeCosts = true;
    parser.NextToken();
  }
}

}  // namespace kura
