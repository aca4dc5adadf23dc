#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/common/timer_thread.h"

namespace kura {

// A timer that calls its event on a thread of its own every Interval() milliseconds
// while it is enabled. Changing a property stops the running timer thread and, when the
// timer is enabled with an interval above 0 and an event, starts a new one.
//
// Every property may be changed from any thread, the event included. Once a change made
// on another thread returns, the old event is no longer running; a change made by the
// event itself takes effect when it returns. The destructor stops and joins every thread
// the timer started; the timer must not be destroyed by its own event.
class TThreadTimer {
 public:
  using TTimerEvent = std::function<void()>;

  TThreadTimer() = default;
  ~TThreadTimer();

  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;

  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::uint32_t Interval() const;
  void SetInterval(std::uint32_t milliseconds);
  TTimerEvent OnTimer() const;
  void SetOnTimer(TTimerEvent onTimer);

 private:
  using TThreads = std::vector<std::unique_ptr<TTimerThread>>;

  // Replaces the running thread after a property change; takes the caller's lock.
  void UpdateTimer(std::unique_lock<std::mutex> lock);
  // Moves out the stopped threads that the calling thread may join.
  TThreads TakeJoinableThreads();
  bool IsTimerThread(std::thread::id id) const;

  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::uint32_t interval_ = 1000;
  TTimerEvent onTimer_;
  bool destroying_ = false;
  std::unique_ptr<TTimerThread> thread_;
  // Threads that were stopped by their own event and so could not be joined at once.
  TThreads stopped_;
};

}  // namespace kura
