#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The console report, followed by a table of ratios: for each piece of work registered
// as "<work>/kura" and "<work>/sqlite", Kura's time divided by SQLite's.
namespace kura::bench {

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  // One engine's runs of one piece of work.
  struct TMeasurement {
    double seconds = 0;
    std::int64_t iterations = 0;
    // Why the engine could not do the work; empty when it did.
    std::string error;

    bool Measured() const noexcept { return error.empty() && iterations > 0; }
    double SecondsPerIteration() const noexcept { return seconds / static_cast<double>(iterations); }
  };
  struct TComparison {
    TMeasurement kura;
    TMeasurement sqlite;
  };

  static std::string TimeText(const TMeasurement& measurement);
  static std::string RatioText(const TComparison& comparison);

  // In the order the work first ran.
  std::vector<std::string> order_;
  std::map<std::string, TComparison> comparisons_;
};

}  // namespace kura::bench
