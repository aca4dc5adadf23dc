#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kura {

// The worker of a TThreadTimer: calls its event every `interval` on a thread of its own
// until it is terminated. The owner destroys it, which terminates and joins the thread;
// that must not happen on the thread itself.
class TTimerThread {
 public:
  TTimerThread(std::chrono::milliseconds interval, std::function<void()> onTimer);
  ~TTimerThread();

  TTimerThread(const TTimerThread&) = delete;
  TTimerThread& operator=(const TTimerThread&) = delete;

  // Signals the thread's event: no further event starts, a running one completes.
  void Terminate();

  std::thread::id Id() const { return thread_.get_id(); }
  // True once the thread has left its loop and calls nothing more, so joining it cannot wait.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

 private:
  void Execute();

  const std::chrono::milliseconds interval_;
  // The thread's own copy: a timer may replace its event while this one runs.
  const std::function<void()> onTimer_;
  std::mutex mutex_;
  std::condition_variable event_;
  bool signalled_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;  // last: starts once everything above is constructed
};

}  // namespace kura
