#include "engine/common/timer_thread.h"

#include <utility>

namespace kura {

TTimerThread::TTimerThread(std::chrono::milliseconds interval, std::function<void()> onTimer)
    : interval_(interval), onTimer_(std::move(onTimer)), thread_(&TTimerThread::Execute, this) {}

TTimerThread::~TTimerThread() {
  Terminate();
  thread_.join();
}

void TTimerThread::Terminate() {
  {
    const std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  event_.notify_all();
}

void TTimerThread::Execute() {
  try {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (event_.wait_for(lock, interval_, [this] { return signalled_; })) break;
      }
      onTimer_();
    }
  } catch (...) {
    // Nothing on this thread can take the failure; an event that throws ends the
    // thread, as any other failure of the wait does.
  }
  finished_.store(true, std::memory_order_release);
}

}  // namespace kura
