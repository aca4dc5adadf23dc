#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace kura {

// How a lock that is refused is retried: after a failed attempt the caller sleeps
// `waitTime` milliseconds and tries again, `retryCount` times at most.
struct TLockRetryRule {
  std::uint32_t waitTime = 3;
  std::uint32_t retryCount = 32768;
};

// The engine's timings for the locks in a directory's lock file.
struct TEngineLockSettings {
  // TableReadLockWaitTime/RetryCount, TableWriteLock..., TableTransLock...
  TLockRetryRule tableRead;
  TLockRetryRule tableWrite;
  TLockRetryRule tableTrans;
  // The directory read and write locks; the engine offers no setting for them.
  TLockRetryRule directory;
};

// A session's settings for the record, table and semaphore locks of its tables' data files.
struct TSessionLockSettings {
  // LockWaitTime and LockRetryCount.
  TLockRetryRule lock{.waitTime = 100, .retryCount = 15};
  // With StrictChangeDetection the cursor already holds the table read lock (and has made
  // the change check) when it locks a record.
  bool strictChangeDetection = false;
};

// Calls `attempt` until it succeeds: once, then up to rule.retryCount more times with a
// sleep of rule.waitTime before each retry. Returns whether an attempt succeeded.
bool RetryLock(const TLockRetryRule& rule, const std::function<bool()>& attempt);

// Picks the byte a read (shared) lock takes in its region: r = max(1, random 0 ... 65534).
// One per user of a lock file; not shared between threads.
class TReadByteChooser {
 public:
  TReadByteChooser();
  std::int32_t Next();

 private:
  std::minstd_rand generator_;
  std::uniform_int_distribution<std::int32_t> distribution_;
};

}  // namespace kura
