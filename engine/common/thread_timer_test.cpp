/*
 * Runs TThreadTimer on real threads with short intervals, counting firings in atomics. A test uses
 * WaitFor to show that something happens, and a fixed sleep to show that firing has stopped. The
 * later tests let the event change its own timer, alone or while the test thread changes it too.
 * That covers a timer thread stopped from within its own event, and the rule that no change blocks
 * another.
 */
#include "engine/common/thread_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace kura {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds; the limit only ends a test that would otherwise hang.
template <typename Condition>
bool WaitFor(Condition condition) {
  // Twenty seconds is far beyond any interval used here, so reaching it means the awaited firing
  // never came.
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class ThreadTimerTest : public testing::Test {
 protected:
  // The timer is still disabled while the interval and event are set, so only SetEnabled starts a
  // thread, and that thread already has the final interval.
  void Start(std::uint32_t interval) {
    timer_.SetInterval(interval);
    timer_.SetOnTimer([this] { ++firings_; });
    timer_.SetEnabled(true);
  }

  std::atomic<int> firings_{0};
  TThreadTimer timer_;
};

TEST_F(ThreadTimerTest, StartsDisabledAndRunsOnceEnabledWithAnEvent) {
  EXPECT_FALSE(timer_.Enabled());
  EXPECT_EQ(timer_.Interval(), 1000u);
  EXPECT_FALSE(timer_.OnTimer());
  timer_.SetInterval(5);
  timer_.SetEnabled(true);  // nothing to call yet
  // The timer is already enabled with interval 5, so adding the event is what starts the thread.
  timer_.SetOnTimer([this] { ++firings_; });
  EXPECT_TRUE(timer_.OnTimer());
  EXPECT_TRUE(WaitFor([this] { return firings_ >= 1; }));
}

TEST_F(ThreadTimerTest, FiresRepeatedlyAtItsInterval) {
  Start(10);
  // At 10 ms, 300 ms allows about 30 firings. Expecting 3 leaves room for a slow scheduler.
  std::this_thread::sleep_for(300ms);
  EXPECT_GE(firings_, 3);
}

TEST_F(ThreadTimerTest, NeverFiresAfterBeingDisabled) {
  Start(5);
  ASSERT_TRUE(WaitFor([this] { return firings_ >= 2; }));
  timer_.SetEnabled(false);
  // This count is read after SetEnabled returned, when no event is running any more, so it must
  // not move.
  const int firingsWhenDisabled = firings_;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(firings_, firingsWhenDisabled);
}

TEST_F(ThreadTimerTest, RestartsWithANewInterval) {
  // One hour: only the new interval can make the timer fire within the test.
  Start(3'600'000);
  timer_.SetInterval(5);
  EXPECT_TRUE(WaitFor([this] { return firings_ >= 2; }));

  // Interval 0 stops the thread and starts no other.
  timer_.SetInterval(0);
  const int firingsWhenStopped = firings_;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(firings_, firingsWhenStopped);
}

TEST_F(ThreadTimerTest, ANewEventReplacesTheOldOne) {
  Start(5);
  std::atomic<int> newFirings{0};
  timer_.SetOnTimer([&newFirings] { ++newFirings; });
  // SetOnTimer has returned, so the old event has stopped, and its count is now final.
  const int oldFirings = firings_;
  ASSERT_TRUE(WaitFor([&newFirings] { return newFirings >= 2; }));
  EXPECT_EQ(firings_, oldFirings);
  timer_.SetEnabled(false);  // before newFirings goes out of scope
}

TEST_F(ThreadTimerTest, AnEventThatThrowsEndsItsThread) {
  timer_.SetInterval(5);
  timer_.SetOnTimer([this] {
    ++firings_;
    throw std::runtime_error("event failed");
  });
  timer_.SetEnabled(true);
  ASSERT_TRUE(WaitFor([this] { return firings_ >= 1; }));
  std::this_thread::sleep_for(50ms);
  // The interval would allow about ten firings in 50 ms, but the throw ended the thread after the
  // first.
  EXPECT_EQ(firings_, 1);
}

TEST(ThreadTimerLifetimeTest, DestroyingTheTimerWaitsForARunningEvent) {
  std::atomic<bool> inEvent{false};
  std::atomic<int> firings{0};
  auto timer = std::make_unique<TThreadTimer>();
  timer->SetInterval(1);
  timer->SetOnTimer([&] {
    inEvent = true;
    std::this_thread::sleep_for(30ms);
    ++firings;
    inEvent = false;
  });
  timer->SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return inEvent.load(); }));

  // inEvent was true, so an event had begun its 30 ms sleep. Destruction must wait for that event
  // to finish, which leaves inEvent false.
  timer.reset();
  EXPECT_FALSE(inEvent);
  const int firingsWhenDestroyed = firings;
  EXPECT_GE(firingsWhenDestroyed, 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(firings, firingsWhenDestroyed);
}

TEST_F(ThreadTimerTest, AnEventMayDisableItsOwnTimer) {
  timer_.SetInterval(5);
  timer_.SetOnTimer([this] {
    ++firings_;
    // The event stops its own thread, which cannot join itself. Exactly one firing afterwards
    // shows that no new thread was started.
    timer_.SetEnabled(false);
  });
  timer_.SetEnabled(true);
  ASSERT_TRUE(WaitFor([this] { return !timer_.Enabled(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(firings_, 1);
}

TEST_F(ThreadTimerTest, AnEventMayRestartItsOwnTimerAgainAndAgain) {
  timer_.SetInterval(2);
  timer_.SetOnTimer([this] {
    ++firings_;
    // Each firing flips the interval between 2 and 1, stopping its own thread and starting
    // another, so 50 firings are 50 such restarts in a row.
    timer_.SetInterval(timer_.Interval() == 2 ? 1 : 2);
  });
  timer_.SetEnabled(true);
  EXPECT_TRUE(WaitFor([this] { return firings_ >= 50; }));
}

TEST_F(ThreadTimerTest, ChangesFromOutsideAndFromTheEventDoNotBlockEachOther) {
  timer_.SetInterval(1);
  timer_.SetOnTimer([this] {
    ++firings_;
    timer_.SetInterval(timer_.Interval() == 1 ? 2 : 1);
  });
  // Toggle until the event has also been changing the timer for a while.
  const auto limit = std::chrono::steady_clock::now() + 20s;
  // At least 100 rounds. After that the loop runs on while the event has fired fewer than 20
  // times, up to the limit.
  for (int round = 0; round < 100 || (firings_ < 20 && std::chrono::steady_clock::now() < limit); ++round) {
    timer_.SetEnabled(true);
    std::this_thread::sleep_for(5ms);
    timer_.SetEnabled(false);
  }
  const int firingsWhenDisabled = firings_;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(firings_, firingsWhenDisabled);
  // At least 20 firings means the event itself changed the interval that often during the
  // toggling.
  EXPECT_GE(firingsWhenDisabled, 20);
}

}  // namespace
}  // namespace kura
