/*
 * Runs lock attempts with fixed sleeps between them and picks read-lock bytes at random.
 */
#include "engine/storage/locks/lock_retry.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/storage/locks/lock_regions.h"

namespace kura {

bool RetryLock(const TLockRetryRule& rule, const std::function<bool()>& attempt) {
  for (std::uint32_t retries = 0;; ++retries) {
    if (attempt()) return true;
    // A retryCount of 0 gives one attempt and no sleep, and no sleep follows the last attempt.
    if (retries == rule.retryCount) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(rule.waitTime));
  }
}

TReadByteChooser::TReadByteChooser()
    : generator_(std::random_device{}()), distribution_(0, TLockRegions::kMaxReadByte) {}

std::int32_t TReadByteChooser::Next() {
  // The draw includes 0, which becomes 1, so byte 1 comes up twice as often as any other.
  return std::max(1, distribution_(generator_));
}

}  // namespace kura
