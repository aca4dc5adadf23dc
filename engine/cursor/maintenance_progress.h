#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// What the long whole-table operations tell their caller while they run.
namespace kura {

// The percentage of the operation done, 0 to 100.
using TProgressCallback = std::function<void(std::uint16_t percentDone)>;
// One line of an operation's log (cp932).
using TLogCallback = std::function<void(std::string_view line)>;

// Either may be empty. Verify, repair and upgrade write a log; the operations over
// records report progress.
struct TMaintenanceCallbacks {
  TProgressCallback progress;
  TLogCallback log;
};

// Reports an operation's progress in whole percent (rounded) whenever it has grown by at
// least the session's progress step since the last report, and 100 once at the end.
class TProgressReporter {
 public:
  // `step` is the session's ProgressSteps; 0 reports every new percentage. The callback
  // must outlive the reporter.
  TProgressReporter(const TProgressCallback& callback, std::uint16_t step);

  // After `done` of `total` units of work.
  void Report(std::uint64_t done, std::uint64_t total);
  // 100, unless it was the last report.
  void Finish();

 private:
  void Send(std::uint16_t percent);

  const TProgressCallback& callback_;
  std::uint16_t step_;
  std::uint16_t last_ = 0;
};

}  // namespace kura
