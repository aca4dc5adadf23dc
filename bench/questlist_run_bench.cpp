// The quest window's run without the window: the eleven sample pages fetched over loopback
// from the sample site server, normalised, extracted and stored in the table Quest, and
// the sorted query opened. Run by hand or by ./bench.sh questlist.
#include <optional>
#include <string>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "app/quest_extraction.h"
#include "app/quest_list.h"
#include "app/quest_table_definition.h"
#include "app/sample_site_server.h"
#include "app/working_directory.h"
#include "bench/scratch_directory.h"
#include "platform/browser/page_browser.h"

namespace {

// A scratch directory holding an empty table Quest, the process's working directory while
// it lives.
class TQuestScratch {
 public:
  TQuestScratch() : directory_("questlist-bench") {
    questlist::CreateQuestTable(directory_.Path(), KURA_SOURCE_DIR "/samples/quest.fields");
    working_.emplace(directory_.Path());
  }

 private:
  kura::bench::TScratchDirectory directory_;
  std::optional<questlist::TWorkingDirectory> working_;
};

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "questlist_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

// The whole run, as the window's button starts it.
void BM_QuestRun(benchmark::State& state) {
  Application();
  const TQuestScratch scratch;
  const questlist::TSampleSiteServer site(KURA_SOURCE_DIR "/samples/site");
  kura::platform::TPageBrowser browser;
  questlist::TQuestList list;
  for (auto _ : state) {
    list.Run(site.Address(), [&](const std::string& address) { return kura::platform::LoadPage(browser, address); });
    benchmark::DoNotOptimize(list.CountText());
  }
  list.Finish();
}
BENCHMARK(BM_QuestRun)->Unit(benchmark::kMillisecond);

// Only the pages: fetched and normalised, rows extracted, nothing stored.
void BM_QuestPages(benchmark::State& state) {
  Application();
  const questlist::TSampleSiteServer site(KURA_SOURCE_DIR "/samples/site");
  kura::platform::TPageBrowser browser;
  for (auto _ : state) {
    std::size_t rows = 0;
    for (const std::string_view path : questlist::kQuestPagePaths) {
      rows += questlist::ExtractQuestRows(kura::platform::LoadPage(browser, site.Address() + std::string(path))).size();
    }
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_QuestPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
