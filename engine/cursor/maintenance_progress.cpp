/*
 * Turns done/total counts into rounded whole percentages and sends only those that have grown by
 * the step since the last one sent.
 */
#include "engine/cursor/maintenance_progress.h"

#include <algorithm>

namespace kura {
namespace {

constexpr std::uint16_t kWhole = 100;

}  // namespace

TProgressReporter::TProgressReporter(const TProgressCallback& callback, std::uint16_t step)
    : callback_(callback), step_(std::max<std::uint16_t>(step, 1)) {}

void TProgressReporter::Report(std::uint64_t done, std::uint64_t total) {
  if (!callback_ || total == 0) return;
  // Rounded to nearest, with done capped at total: 1 of 3 gives (100 + 1) / 3 = 33.
  const auto percent = static_cast<std::uint16_t>((std::min(done, total) * kWhole + total / 2) / total);
  if (percent >= last_ + step_) Send(percent);
}

void TProgressReporter::Finish() {
  if (last_ != kWhole) Send(kWhole);
}

void TProgressReporter::Send(std::uint16_t percent) {
  last_ = percent;
  if (callback_) callback_(percent);
}

}  // namespace kura
