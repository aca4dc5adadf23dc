// Kura against SQLite: the same records written and read by both engines in one run,
// followed by the ratio of their times.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/kura_records.h"
#include "bench/ratio_reporter.h"
#include "bench/sample_records.h"
#include "bench/scratch_directory.h"
#include "bench/sqlite_records.h"
#include "bench/workload.h"
#include "engine/storage/files/file_paths.h"
#include "engine/storage/tables/data_engine.h"

namespace kura::bench {
namespace {

constexpr std::string_view kScratchPrefix = "kura_bench";
constexpr std::string_view kSqliteFile = "records.sqlite";
// Each insert iteration writes every record into new files.
constexpr benchmark::IterationCount kInsertIterations = 3;

// The data and what each read must return, shared by both engines.
struct TWorkload {
  std::vector<TSampleRecord> records = MakeSampleRecords(kRecordCount);
  std::vector<std::int32_t> lookupKeys = MakeLookupKeys(records, kLookupCount);
  TRecordDigest scanDigest = ScanByNameDigest(records);
  TRecordDigest lookupDigest = LookupDigest(records, lookupKeys);
};

// Kura's files in a directory: the table "Records" and the lock file.
struct TKuraSide {
  using TReader = TKuraReader;
  static constexpr std::string_view kName = kKuraName;
  TDataEngine& engine;

  std::unique_ptr<TKuraWriter> Writer(const TScratchDirectory& directory, TWriteMode mode) const {
    return std::make_unique<TKuraWriter>(engine, directory.Path(), mode);
  }
  std::unique_ptr<TKuraReader> Reader(const TScratchDirectory& directory) const {
    return std::make_unique<TKuraReader>(engine, directory.Path());
  }
};

// SQLite's database file in a directory.
struct TSqliteSide {
  using TReader = TSqliteReader;
  static constexpr std::string_view kName = kSqliteName;

  static std::unique_ptr<TSqliteWriter> Writer(const TScratchDirectory& directory, TWriteMode mode) {
    return std::make_unique<TSqliteWriter>(directory.File(kSqliteFile), mode);
  }
  static std::unique_ptr<TSqliteReader> Reader(const TScratchDirectory& directory) {
    return std::make_unique<TSqliteReader>(directory.File(kSqliteFile));
  }
};

// Reports a failure as the benchmark's error instead of ending the program.
template <typename Body>
void Guarded(benchmark::State& state, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void Expect(bool holds, std::string_view problem) {
  if (!holds) throw std::runtime_error(std::string(problem));
}

// Every record, and the files closed.
template <typename Writer>
void WriteAll(Writer& writer, std::span<const TSampleRecord> records) {
  writer.Insert(records);
  writer.Close();
}

// The benchmarks of one engine.
template <typename Side>
class TEngineBenchmarks {
 public:
  TEngineBenchmarks(Side side, const TWorkload& workload) : side_(side), workload_(workload) {}

  // Every record into new files; timed from the first insert to the closed table.
  void Insert(benchmark::State& state, TWriteMode mode) {
    Guarded(state, [&] {
      for (auto _ : state) {
        const TScratchDirectory directory(kScratchPrefix);
        const auto writer = side_.Writer(directory, mode);
        const auto start = std::chrono::steady_clock::now();
        WriteAll(*writer, workload_.records);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        Expect(side_.Reader(directory)->Count() == static_cast<std::int64_t>(workload_.records.size()),
               "records are missing after the inserts");
      }
      state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(workload_.records.size()));
    });
  }

  void ScanByName(benchmark::State& state) {
    Guarded(state, [&] {
      auto& reader = Reader();
      TRecordDigest digest;
      for (auto _ : state) digest = reader.ScanByName();
      Expect(digest == workload_.scanDigest, "the scan returned other records than were stored");
      state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(digest.Count()));
    });
  }

  void Lookup(benchmark::State& state) {
    Guarded(state, [&] {
      auto& reader = Reader();
      TRecordDigest digest;
      for (auto _ : state) digest = reader.Lookup(workload_.lookupKeys);
      Expect(digest == workload_.lookupDigest, "the lookups returned other records than were stored");
      state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(workload_.lookupKeys.size()));
    });
  }

  void Count(benchmark::State& state) {
    Guarded(state, [&] {
      auto& reader = Reader();
      for (auto _ : state) benchmark::DoNotOptimize(reader.Count());
      Expect(reader.Count() == static_cast<std::int64_t>(workload_.records.size()), "the count is wrong");
    });
  }

 private:
  using TReader = typename Side::TReader;

  // A reader on a database filled once (exclusive mode) with every record.
  TReader& Reader() {
    if (!reader_) {
      auto directory = std::make_unique<TScratchDirectory>(kScratchPrefix);
      WriteAll(*side_.Writer(*directory, TWriteMode::wmExclusive), workload_.records);
      reader_ = side_.Reader(*directory);
      filled_ = std::move(directory);
    }
    return *reader_;
  }

  Side side_;
  const TWorkload& workload_;
  std::unique_ptr<TScratchDirectory> filled_;
  // Declared after the directory: closed before its files are removed.
  std::unique_ptr<TReader> reader_;
};

// Registers "<work>/kura" and "<work>/sqlite" for every piece of work.
class TComparison {
 public:
  explicit TComparison(TDataEngine& engine) : kura_(TKuraSide{engine}, workload_), sqlite_(TSqliteSide{}, workload_) {}

  void Register() {
    RegisterInsert("insert_exclusive", TWriteMode::wmExclusive);
    RegisterInsert("insert_shared", TWriteMode::wmShared);
    RegisterBoth("scan_by_name", [](auto& engine, benchmark::State& state) { engine.ScanByName(state); });
    RegisterBoth("lookup_" + std::to_string(kLookupCount) + "_keys",
                 [](auto& engine, benchmark::State& state) { engine.Lookup(state); });
    RegisterBoth("count", [](auto& engine, benchmark::State& state) { engine.Count(state); }, benchmark::kMicrosecond);
  }

 private:
  void RegisterInsert(const std::string& work, TWriteMode mode) {
    const auto insert = [mode](auto& engine, benchmark::State& state) { engine.Insert(state, mode); };
    for (benchmark::internal::Benchmark* benchmark : RegisterBoth(work, insert)) {
      benchmark->UseManualTime()->Iterations(kInsertIterations);
    }
  }

  template <typename Run>
  std::vector<benchmark::internal::Benchmark*> RegisterBoth(const std::string& work, Run run,
                                                            benchmark::TimeUnit unit = benchmark::kMillisecond) {
    return {benchmark::RegisterBenchmark((work + "/" + std::string(TKuraSide::kName)).c_str(),
                                         [this, run](benchmark::State& state) { run(kura_, state); })
                ->Unit(unit),
            benchmark::RegisterBenchmark((work + "/" + std::string(TSqliteSide::kName)).c_str(),
                                         [this, run](benchmark::State& state) { run(sqlite_, state); })
                ->Unit(unit)};
  }

  TWorkload workload_;
  TEngineBenchmarks<TKuraSide> kura_;
  TEngineBenchmarks<TSqliteSide> sqlite_;
};

}  // namespace
}  // namespace kura::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("records", std::to_string(kura::bench::kRecordCount));
  benchmark::AddCustomContext("cache per engine", std::to_string(kura::bench::kCacheBytes >> 10) + " KiB");
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::AddCustomContext("files in", kura::TemporaryDirectory());

  // The process's one engine, outliving every session the benchmarks open.
  kura::TDataEngine engine;
  kura::bench::ConfigureKuraEngine(engine);
  kura::bench::TComparison comparison(engine);
  comparison.Register();

  // Colours only on a terminal, as the library's own console report.
  kura::bench::TRatioReporter reporter(::isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Color
                                                                     : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
