/*
 * Extends the console reporter. It lets each batch of runs print as usual, then adds every plain
 * iteration run to a per-work, per-engine total of real time and iterations. The work and the
 * engine come from the run name, split at its last slash. order_ remembers the order in which each
 * piece of work first appeared, and comparisons_ holds the totals. Finalize prints the usual end
 * of the report, then a table of time per iteration for each engine and Kura's time divided by
 * SQLite's.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string_view>

#include "bench/workload.h"

namespace kura::bench {
namespace {

constexpr int kTimeWidth = 12;

// snprintf truncates anything longer than 31 characters, which the formats used here do not reach.
std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void TRatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Repetitions add up; their aggregates (mean, median, ...) would count twice.
    if (run.run_type != Run::RT_Iteration) continue;
    const std::string& name = run.run_name.function_name;
    // The name is split at its last slash, so "insert/exclusive/kura" gives the work
    // "insert/exclusive" and the engine "kura". Names without a slash, or whose engine part is
    // neither kKuraName nor kSqliteName, are skipped.
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string work = name.substr(0, slash);
    const std::string_view engine = std::string_view(name).substr(slash + 1);
    if (engine != kKuraName && engine != kSqliteName) continue;
    if (!comparisons_.contains(work)) order_.push_back(work);
    TComparison& comparison = comparisons_[work];
    TMeasurement& measurement = engine == kKuraName ? comparison.kura : comparison.sqlite;
    if (run.error_occurred) {
      measurement.error = run.error_message;
      continue;
    }
    // Repetitions of the same work add up, and the ratio later divides the summed seconds by the
    // summed iterations.
    measurement.seconds += run.real_accumulated_time;
    measurement.iterations += run.iterations;
  }
}

void TRatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  if (order_.empty()) return;
  // The work column is at least 4 wide so its header "work" fits.
  std::size_t workWidth = 4;
  for (const std::string& work : order_) workWidth = std::max(workWidth, work.size());
  std::ostringstream table;
  const auto row = [&](std::string_view work, std::string_view kura, std::string_view sqlite, std::string_view ratio) {
    table << std::left << std::setw(static_cast<int>(workWidth) + 2) << work << std::right << std::setw(kTimeWidth)
          << kura << std::setw(kTimeWidth) << sqlite << "  " << ratio << "\n";
  };
  row("work", "Kura", "SQLite", "ratio");
  for (const std::string& work : order_) {
    const TComparison& comparison = comparisons_.at(work);
    row(work, TimeText(comparison.kura), TimeText(comparison.sqlite), RatioText(comparison));
  }
  GetOutputStream() << "\nKura / SQLite (time per iteration; below 1 Kura is faster)\n" << table.str() << std::flush;
}

std::string TRatioReporter::TimeText(const TMeasurement& measurement) {
  if (!measurement.Measured()) return "-";
  const double seconds = measurement.SecondsPerIteration();
  // A run of 0.0042 s per iteration fails the first test, passes the second and prints as "4.20
  // ms".
  if (seconds >= 1) return Format("%.2f s", seconds);
  if (seconds >= 1e-3) return Format("%.2f ms", seconds * 1e3);
  if (seconds >= 1e-6) return Format("%.2f us", seconds * 1e6);
  return Format("%.0f ns", seconds * 1e9);
}

std::string TRatioReporter::RatioText(const TComparison& comparison) {
  // Kura is checked before SQLite, and on each side an error comes before a missing run, so a Kura
  // error is the one shown when both sides fail.
  for (const TMeasurement* side : {&comparison.kura, &comparison.sqlite}) {
    if (!side->error.empty()) return "n/a (" + side->error + ")";
    if (side->iterations == 0) return "n/a (not run)";
  }
  // For example, 2 ms for Kura and 4 ms for SQLite per iteration gives "0.50".
  return Format("%.2f", comparison.kura.SecondsPerIteration() / comparison.sqlite.SecondsPerIteration());
}

}  // namespace kura::bench
