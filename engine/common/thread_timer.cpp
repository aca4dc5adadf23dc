#include "engine/common/thread_timer.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kura {

// Joining happens only outside the lock, so an event that is waiting for the lock can
// always finish. A timer thread never joins a thread that may still be running: two
// events that change the timer at the same time could otherwise wait for each other.

TThreadTimer::~TThreadTimer() {
  std::unique_lock lock(mutex_);
  destroying_ = true;  // an event still running must not start a new thread
  if (thread_) {
    thread_->Terminate();
    stopped_.push_back(std::move(thread_));
  }
  TThreads threads = std::move(stopped_);
  lock.unlock();
  threads.clear();  // joins
}

bool TThreadTimer::Enabled() const {
  const std::lock_guard lock(mutex_);
  return enabled_;
}

void TThreadTimer::SetEnabled(bool enabled) {
  std::unique_lock lock(mutex_);
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  UpdateTimer(std::move(lock));
}

std::uint32_t TThreadTimer::Interval() const {
  const std::lock_guard lock(mutex_);
  return interval_;
}

void TThreadTimer::SetInterval(std::uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  if (interval_ == milliseconds) return;
  interval_ = milliseconds;
  UpdateTimer(std::move(lock));
}

TThreadTimer::TTimerEvent TThreadTimer::OnTimer() const {
  const std::lock_guard lock(mutex_);
  return onTimer_;
}

void TThreadTimer::SetOnTimer(TTimerEvent onTimer) {
  std::unique_lock lock(mutex_);
  onTimer_ = std::move(onTimer);
  UpdateTimer(std::move(lock));
}

void TThreadTimer::UpdateTimer(std::unique_lock<std::mutex> lock) {
  if (thread_) {
    thread_->Terminate();
    stopped_.push_back(std::move(thread_));
  }
  if (enabled_ && interval_ > 0 && onTimer_ && !destroying_) {
    thread_ = std::make_unique<TTimerThread>(std::chrono::milliseconds(interval_), onTimer_);
  }
  TThreads joinable = TakeJoinableThreads();
  lock.unlock();
  joinable.clear();  // joins
}

TThreadTimer::TThreads TThreadTimer::TakeJoinableThreads() {
  const bool onTimerThread = IsTimerThread(std::this_thread::get_id());
  const auto keep = std::partition(stopped_.begin(), stopped_.end(), [onTimerThread](const auto& thread) {
    return onTimerThread && !thread->Finished();
  });
  TThreads joinable(std::make_move_iterator(keep), std::make_move_iterator(stopped_.end()));
  stopped_.erase(keep, stopped_.end());
  return joinable;
}

bool TThreadTimer::IsTimerThread(std::thread::id id) const {
  return (thread_ && thread_->Id() == id) ||
         std::any_of(stopped_.begin(), stopped_.end(), [id](const auto& thread) { return thread->Id() == id; });
}

}  // namespace kura
