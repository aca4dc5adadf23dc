#include "platform/text/locales.h"

#include <array>

#include <unicode/uloc.h>

namespace kura::platform {

bool LocaleInstalled(std::uint32_t localeId) {
  if (localeId == kAnsiStandardLocale) return true;
  std::array<char, ULOC_FULLNAME_CAPACITY> name{};
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length =
      uloc_getLocaleForLCID(localeId, name.data(), static_cast<std::int32_t>(name.size()), &status);
  return U_SUCCESS(status) && length > 0;
}

}  // namespace kura::platform
