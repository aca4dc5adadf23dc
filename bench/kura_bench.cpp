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

#include "bench/join_workload.h"
#include "bench/kura_queries.h"
#include "bench/kura_records.h"
#include "bench/ratio_reporter.h"
#include "bench/sample_records.h"
#include "bench/scratch_directory.h"
#include "bench/sqlite_queries.h"
#include "bench/sqlite_records.h"
#include "bench/workload.h"
#include "engine/storage/files/file_paths.h"
#include "engine/storage/tables/data_engine.h"

namespace kura::bench {
namespace {

// The prefix of every scratch directory the benchmarks create.
constexpr std::string_view kScratchPrefix = "kura_bench";
// The name of SQLite's database file inside a scratch directory.
constexpr std::string_view kSqliteFile = "records.sqlite";
// Each insert iteration writes every record into new files.
constexpr benchmark::IterationCount kInsertIterations = 3;

// The data and what each read must return, shared by both engines.
struct TWorkload {
  // Computes the records and every expected digest once, from the same data both engines receive.
  // The initialisers read earlier members such as records and lookupKeys, so the members must stay
  // declared in this order.
  explicit TWorkload(std::size_t count)
      : records(MakeSampleRecords(count)),
        lookupKeys(MakeLookupKeys(records, kLookupCount)),
        filterConditions(MakeFilterConditions(records)),
        scanDigest(ScanByNameDigest(records)),
        lookupDigest(LookupDigest(records, lookupKeys)),
        filterIndexedDigest(FilterIndexedDigest(records, filterConditions)),
        filterScanDigest(FilterScanDigest(records, filterConditions)),
        orderByAmountDigest(OrderByAmountDigest(records)),
        topByAmountDigest(TopByAmountDigest(records)),
        groupByCategoryDigest(GroupByCategoryDigest(records)),
        joinDigest(JoinDigest(records, MakeSampleGroups())) {}

  std::vector<TSampleRecord> records;
  std::vector<std::int32_t> lookupKeys;
  TFilterConditions filterConditions;
  TRecordDigest scanDigest;
  TRecordDigest lookupDigest;
  TRecordDigest filterIndexedDigest;
  TRecordDigest filterScanDigest;
  TRecordDigest orderByAmountDigest;
  TRecordDigest topByAmountDigest;
  TRecordDigest groupByCategoryDigest;
  TJoinDigest joinDigest;
};

// A workload made when a benchmark first needs it, so that a filtered run makes only
// the sizes it uses.
class TLazyWorkload {
 public:
  explicit TLazyWorkload(std::size_t count) : count_(count) {}

  // Building on the first call means a run filtered to other sizes never generates this size's
  // records.
  const TWorkload& Get() {
    if (!workload_) workload_ = std::make_unique<TWorkload>(count_);
    return *workload_;
  }

 private:
  std::size_t count_;
  std::unique_ptr<TWorkload> workload_;
};

// Kura's files in a directory: the table "Records" and the lock file.
struct TKuraSide {
  using TReader = TKuraReader;
  using TQueries = TKuraQueries;
  static constexpr std::string_view kName = kKuraName;
  // The one engine, shared by every writer, reader and query object this side makes.
  TDataEngine& engine;

  std::unique_ptr<TKuraWriter> Writer(const TScratchDirectory& directory, TWriteMode mode, TRecordShape shape) const {
    return std::make_unique<TKuraWriter>(engine, directory.Path(), mode, shape);
  }
  std::unique_ptr<TKuraReader> Reader(const TScratchDirectory& directory) const {
    return std::make_unique<TKuraReader>(engine, directory.Path());
  }
  std::unique_ptr<TKuraQueries> Queries(const TScratchDirectory& directory) const {
    return std::make_unique<TKuraQueries>(engine, directory.Path());
  }
};

// SQLite's database file in a directory.
struct TSqliteSide {
  using TReader = TSqliteReader;
  using TQueries = TSqliteQueries;
  static constexpr std::string_view kName = kSqliteName;

  // Static, since SQLite needs only the file path and the side holds no state.
  static std::unique_ptr<TSqliteWriter> Writer(const TScratchDirectory& directory, TWriteMode mode,
                                               TRecordShape shape) {
    return std::make_unique<TSqliteWriter>(directory.File(kSqliteFile), mode, shape);
  }
  static std::unique_ptr<TSqliteReader> Reader(const TScratchDirectory& directory) {
    return std::make_unique<TSqliteReader>(directory.File(kSqliteFile));
  }
  static std::unique_ptr<TSqliteQueries> Queries(const TScratchDirectory& directory) {
    return std::make_unique<TSqliteQueries>(directory.File(kSqliteFile));
  }
};

// Reports a failure as the benchmark's error instead of ending the program.
template <typename Body>
void Guarded(benchmark::State& state, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    // The library marks this benchmark as failed in its report while the other benchmarks still
    // run.
    state.SkipWithError(error.what());
  }
}

// Throws so that Guarded turns a wrong result into the benchmark's error.
void Expect(bool holds, std::string_view problem) {
  if (!holds) throw std::runtime_error(std::string(problem));
}

// Every record, and the files closed.
template <typename Writer>
void WriteAll(Writer& writer, std::span<const TSampleRecord> records) {
  writer.Insert(records);
  // Closing is part of what the insert benchmarks time, so finishing the files counts.
  writer.Close();
}

// The benchmarks of one engine.
template <typename Side>
class TEngineBenchmarks {
 public:
  TEngineBenchmarks(Side side, TLazyWorkload& workload) : side_(side), workload_(workload) {}

  // Every record into new files; timed from the first insert to the closed table.
  void Insert(benchmark::State& state, TWriteMode mode, TRecordShape shape) {
    Guarded(state, [&] {
      // The workload is built before the timing loop starts.
      const TWorkload& workload = workload_.Get();
      for (auto _ : state) {
        // A new directory on each iteration, so no iteration writes into an earlier one's files.
        const TScratchDirectory directory(kScratchPrefix);
        const auto writer = side_.Writer(directory, mode, shape);
        // With manual time, only the span from here to SetIterationTime is reported; making the
        // directory and the writer and the count check below are left out.
        const auto start = std::chrono::steady_clock::now();
        WriteAll(*writer, workload.records);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Checked after the timing, with a new reader on the same directory.
        Expect(side_.Reader(directory)->Count() == static_cast<std::int64_t>(workload.records.size()),
               "records are missing after the inserts");
      }
      // Records per iteration times the number of iterations gives the items for the rate.
      PerRecord(state, workload.records.size());
    });
  }

  void ScanByName(benchmark::State& state) {
    CheckedRead(state, [](TReader& reader, const TWorkload&) { return reader.ScanByName(); }, &TWorkload::scanDigest,
                "the scan returned other records than were stored");
  }

  void Lookup(benchmark::State& state) {
    CheckedRead(
        state, [](TReader& reader, const TWorkload& workload) { return reader.Lookup(workload.lookupKeys); },
        &TWorkload::lookupDigest, "the lookups returned other records than were stored");
  }

  void FilterIndexed(benchmark::State& state) {
    const auto read = [](TReader& reader, const TWorkload& workload) {
      return reader.FilterIndexed(workload.filterConditions);
    };
    CheckedRead(state, read, &TWorkload::filterIndexedDigest, "the indexed filters returned other records than match");
  }

  void FilterScan(benchmark::State& state) {
    CheckedRead(
        state, [](TReader& reader, const TWorkload& workload) { return reader.FilterScan(workload.filterConditions); },
        &TWorkload::filterScanDigest, "the unindexed filter returned other records than match");
  }

  void OrderByAmount(benchmark::State& state) {
    CheckedQuery(
        state, [](TQueries& queries, const TWorkload&) { return queries.OrderByAmount(); },
        &TWorkload::orderByAmountDigest, "the sorted query returned other rows than were stored");
  }

  void TopByAmount(benchmark::State& state) {
    CheckedQuery(
        state, [](TQueries& queries, const TWorkload&) { return queries.TopByAmount(); },
        &TWorkload::topByAmountDigest, "the TOP query returned other rows than the smallest amounts");
  }

  void GroupByCategory(benchmark::State& state) {
    CheckedQuery(
        state, [](TQueries& queries, const TWorkload&) { return queries.GroupByCategory(); },
        &TWorkload::groupByCategoryDigest, "the grouping query returned other sums or counts");
  }

  // Compared as a set, because engines may return equal keys in different orders; only the rows
  // and their count must match.
  void JoinIndexed(benchmark::State& state) {
    Guarded(state, [&] {
      TQueries& queries = Queries();
      TJoinDigest digest;
      for (auto _ : state) digest = queries.JoinIndexed();
      Expect(digest.SameRows(workload_.Get().joinDigest), "the join returned other rows than match");
      PerRecord(state, digest.Count());
    });
  }

  void JoinOrderByLabel(benchmark::State& state) {
    Guarded(state, [&] {
      TQueries& queries = Queries();
      TJoinDigest digest;
      for (auto _ : state) digest = queries.JoinOrderByLabel();
      // Also compares the sequence of labels, which an ordered join must reproduce.
      Expect(digest.SameOrderedRows(workload_.Get().joinDigest), "the ordered join returned other rows or order");
      PerRecord(state, digest.Count());
    });
  }

  void Count(benchmark::State& state) {
    Guarded(state, [&] {
      auto& reader = Reader();
      // DoNotOptimize keeps the result of each count from being discarded as unused.
      for (auto _ : state) benchmark::DoNotOptimize(reader.Count());
      // Checked once after the loop, with an extra untimed call.
      Expect(reader.Count() == static_cast<std::int64_t>(workload_.Get().records.size()), "the count is wrong");
    });
  }

 private:
  using TReader = typename Side::TReader;
  using TQueries = typename Side::TQueries;

  // Items per second, and the time per record ("ns/record") the scaling run compares.
  static void PerRecord(benchmark::State& state, std::size_t records) {
    const auto items = state.iterations() * static_cast<std::int64_t>(records);
    state.SetItemsProcessed(items);
    // Rate counters divide by the elapsed seconds, and kInvert flips the result into nanoseconds
    // per record: 300 000 items in 0.6 s gives 0.6 / (300 000 × 1e-9) = 2000.
    state.counters["ns/record"] = benchmark::Counter(static_cast<double>(items) * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }

  // Times `read` of the filled database, whose records must be the workload's `expected`.
  template <typename Read>
  void CheckedRead(benchmark::State& state, Read read, TRecordDigest TWorkload::*expected, std::string_view problem) {
    // Reads go to the plain table filled by Reader.
    Checked(state, &TEngineBenchmarks::Reader, read, expected, problem);
  }
  // The same for a query of the database with categories.
  template <typename Read>
  void CheckedQuery(benchmark::State& state, Read read, TRecordDigest TWorkload::*expected, std::string_view problem) {
    // Queries go to the table with categories filled by Queries.
    Checked(state, &TEngineBenchmarks::Queries, read, expected, problem);
  }
  // Times `read` of what `source` gives (made before the timing).
  template <typename Source, typename Read>
  void Checked(benchmark::State& state, Source& (TEngineBenchmarks::*source)(), Read read,
               TRecordDigest TWorkload::*expected, std::string_view problem) {
    Guarded(state, [&] {
      // The database is filled here, before the loop, so its first use is not timed.
      Source& reader = (this->*source)();
      const TWorkload& workload = workload_.Get();
      TRecordDigest digest;
      // Only the last iteration's digest is kept and checked.
      for (auto _ : state) digest = read(reader, workload);
      Expect(digest == workload.*expected, problem);
      PerRecord(state, digest.Count());
    });
  }

  // A reader on a database filled once (exclusive mode) with every record.
  TReader& Reader() {
    // The first read benchmark fills the database and later ones reuse it, so all the read
    // benchmarks of a side share one table.
    if (!reader_) {
      auto directory = std::make_unique<TScratchDirectory>(kScratchPrefix);
      // The writer is a temporary, destroyed at the end of this statement, after WriteAll has
      // closed it and before the reader opens.
      WriteAll(*side_.Writer(*directory, TWriteMode::wmExclusive, TRecordShape::rsPlain), workload_.Get().records);
      reader_ = side_.Reader(*directory);
      // Moving the directory into the member keeps its files for as long as the reader is in use.
      filled_ = std::move(directory);
    }
    return *reader_;
  }

  // Queries on a database filled once (exclusive mode) with every record and its category.
  TQueries& Queries() {
    // Filled separately with the category shape, so the query benchmarks never use the plain
    // table.
    if (!queries_) {
      auto directory = std::make_unique<TScratchDirectory>(kScratchPrefix);
      WriteAll(*side_.Writer(*directory, TWriteMode::wmExclusive, TRecordShape::rsWithCategory),
               workload_.Get().records);
      queries_ = side_.Queries(*directory);
      categorized_ = std::move(directory);
    }
    return *queries_;
  }

  // TKuraSide holds only a reference to the shared engine.
  Side side_;
  // The same workload is held by the other engine's benchmarks in the pair, so both compare
  // against identical digests.
  TLazyWorkload& workload_;
  std::unique_ptr<TScratchDirectory> filled_;
  std::unique_ptr<TScratchDirectory> categorized_;
  // Declared after the directories: closed before their files are removed.
  std::unique_ptr<TReader> reader_;
  std::unique_ptr<TQueries> queries_;
};

// Both engines' benchmarks over one workload.
struct TEnginePair {
  // workload is declared before kura and sqlite, so it exists when they take a reference to it.
  TEnginePair(TDataEngine& engine, std::size_t count)
      : workload(count), kura(TKuraSide{engine}, workload), sqlite(TSqliteSide{}, workload) {}

  TLazyWorkload workload;
  TEngineBenchmarks<TKuraSide> kura;
  TEngineBenchmarks<TSqliteSide> sqlite;
};

// Registers "<work>/kura" and "<work>/sqlite" for every piece of work.
class TComparison {
 public:
  explicit TComparison(TDataEngine& engine) : engine_(engine) {}

  // The main pair uses kRecordCount; a scale count equal to it gets this same pair back from Pair.
  void Register() {
    TEnginePair& main = Pair(kRecordCount);
    RegisterInsert(main, "insert_exclusive", TWriteMode::wmExclusive);
    RegisterInsert(main, "insert_shared", TWriteMode::wmShared);
    RegisterInsert(main, "insert_transaction", TWriteMode::wmTransaction);
    RegisterInsert(main, "insert_memo", TWriteMode::wmExclusive, TRecordShape::rsWithNote);
    RegisterBoth(main, "scan_by_name", [](auto& engine, benchmark::State& state) { engine.ScanByName(state); });
    RegisterBoth(main, "lookup_" + std::to_string(kLookupCount) + "_keys",
                 [](auto& engine, benchmark::State& state) { engine.Lookup(state); });
    // The count benchmark is reported in microseconds instead of the default milliseconds.
    RegisterBoth(main, "count", [](auto& engine, benchmark::State& state) { engine.Count(state); },
                 benchmark::kMicrosecond);
    RegisterBoth(main, "filter_indexed", [](auto& engine, benchmark::State& state) { engine.FilterIndexed(state); });
    RegisterBoth(main, "filter_scan", [](auto& engine, benchmark::State& state) { engine.FilterScan(state); });
    RegisterBoth(main, "order_by_unindexed",
                 [](auto& engine, benchmark::State& state) { engine.OrderByAmount(state); });
    RegisterBoth(main, "group_by", [](auto& engine, benchmark::State& state) { engine.GroupByCategory(state); });
    RegisterBoth(main, "top_" + std::to_string(kTopCount),
                 [](auto& engine, benchmark::State& state) { engine.TopByAmount(state); });
    RegisterBoth(main, "join_indexed", [](auto& engine, benchmark::State& state) { engine.JoinIndexed(state); });
    RegisterBoth(main, "join_order_by", [](auto& engine, benchmark::State& state) { engine.JoinOrderByLabel(state); });
    // How the time per record grows with the table: one insert of each size, and lookups.
    for (const std::size_t count : kScaleCounts) {
      TEnginePair& pair = Pair(count);
      // A single iteration per size instead of kInsertIterations.
      RegisterInsert(pair, "scale_insert_" + std::to_string(count), TWriteMode::wmExclusive,
                     TRecordShape::rsPlain, 1);
      RegisterBoth(pair, "scale_lookup_" + std::to_string(count),
                   [](auto& engine, benchmark::State& state) { engine.Lookup(state); });
    }
  }

 private:
  // The pair over `count` records, made once.
  TEnginePair& Pair(std::size_t count) {
    // A linear search, since only kRecordCount and the kScaleCounts sizes are ever requested.
    for (const auto& pair : pairs_) {
      if (pair->count == count) return pair->engines;
    }
    // Each pair sits behind a unique_ptr, so its address stays fixed as the vector grows; the
    // registered lambdas hold references to it.
    return pairs_.emplace_back(std::make_unique<TSized>(engine_, count))->engines;
  }

  void RegisterInsert(TEnginePair& pair, const std::string& work, TWriteMode mode,
                      TRecordShape shape = TRecordShape::rsPlain,
                      benchmark::IterationCount iterations = kInsertIterations) {
    // Captures mode and shape by value, because the lambda outlives this call.
    const auto insert = [mode, shape](auto& engine, benchmark::State& state) { engine.Insert(state, mode, shape); };
    for (benchmark::internal::Benchmark* benchmark : RegisterBoth(pair, work, insert)) {
      // Makes the library report the times from SetIterationTime and run exactly `iterations`
      // iterations instead of choosing its own count.
      benchmark->UseManualTime()->Iterations(iterations);
    }
  }

  template <typename Run>
  std::vector<benchmark::internal::Benchmark*> RegisterBoth(TEnginePair& pair, const std::string& work, Run run,
                                                            benchmark::TimeUnit unit = benchmark::kMillisecond) {
    // Registers the Kura and SQLite variants of the work side by side, each named with its side's
    // kName; `run` is copied into both lambdas and `pair` is held by reference.
    return {benchmark::RegisterBenchmark((work + "/" + std::string(TKuraSide::kName)).c_str(),
                                         [&pair, run](benchmark::State& state) { run(pair.kura, state); })
                ->Unit(unit),
            benchmark::RegisterBenchmark((work + "/" + std::string(TSqliteSide::kName)).c_str(),
                                         [&pair, run](benchmark::State& state) { run(pair.sqlite, state); })
                ->Unit(unit)};
  }

  struct TSized {
    TSized(TDataEngine& engine, std::size_t records) : count(records), engines(engine, records) {}
    std::size_t count;
    TEnginePair engines;
  };

  TDataEngine& engine_;
  std::vector<std::unique_ptr<TSized>> pairs_;
};

}  // namespace
}  // namespace kura::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Exits with status 1 on an argument the library did not consume.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("records", std::to_string(kura::bench::kRecordCount));
  // Shifting right by 10 gives KiB: 8 388 608 bytes become 8192.
  benchmark::AddCustomContext("cache per engine", std::to_string(kura::bench::kCacheBytes >> 10) + " KiB");
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::AddCustomContext("files in", kura::TemporaryDirectory());

  // The process's one engine, outliving every session the benchmarks open.
  kura::TDataEngine engine;
  // Configured before any benchmark opens a session on it.
  kura::bench::ConfigureKuraEngine(engine);
  // Must outlive RunSpecifiedBenchmarks, because the registered lambdas reference the pairs it
  // owns.
  kura::bench::TComparison comparison(engine);
  comparison.Register();

  // Colours only on a terminal, as the library's own console report.
  kura::bench::TRatioReporter reporter(::isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Color
                                                                     : benchmark::ConsoleReporter::OO_None);
  // Runs the registered benchmarks, or those the filter flag selects, through the ratio reporter.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
