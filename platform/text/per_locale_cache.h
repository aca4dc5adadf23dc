#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/text/locales.h"

namespace kura::platform {

// One lazily built value per listed locale, built on first request by `build` and kept
// for the life of the process. Requests from several threads are safe; a build that
// throws is retried by the next request.
template <typename T>
class TPerLocaleCache {
 public:
  explicit TPerLocaleCache(std::function<T(const TLocaleEntry&)> build) : build_(std::move(build)) {
    for (const TLocaleEntry& entry : ListLocales()) {
      slots_.emplace(entry.localeId, std::make_unique<TSlot>(entry));
    }
  }

  // Throws ELocaleError for an identifier that is not listed.
  const T& Get(std::uint32_t localeId) const {
    const auto found = slots_.find(localeId);
    if (found == slots_.end()) {
      throw ELocaleError("locale " + std::to_string(localeId) + " is not installed");
    }
    TSlot& slot = *found->second;
    std::call_once(slot.once, [&] { slot.value.emplace(build_(slot.entry)); });
    return *slot.value;
  }

 private:
  struct TSlot {
    explicit TSlot(const TLocaleEntry& localeEntry) : entry(localeEntry) {}
    const TLocaleEntry& entry;
    std::once_flag once;
    std::optional<T> value;
  };

  std::function<T(const TLocaleEntry&)> build_;
  std::unordered_map<std::uint32_t, std::unique_ptr<TSlot>> slots_;
};

}  // namespace kura::platform
