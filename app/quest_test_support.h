#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/quest_extraction.h"
#include "app/working_directory.h"
#include "engine/storage/files/storage_test_support.h"

// Fixtures of the questlist tests: the table Quest in a temporary working directory and
// the sample site's pages.
namespace questlist::testing {

// A temporary directory holding an empty table Quest, made the process's working directory
// while the object lives.
class TQuestWorkingDirectory {
 public:
  TQuestWorkingDirectory();
  ~TQuestWorkingDirectory();
  TQuestWorkingDirectory(const TQuestWorkingDirectory&) = delete;
  TQuestWorkingDirectory& operator=(const TQuestWorkingDirectory&) = delete;

  const std::string& Path() const noexcept { return directory_.Path(); }

 private:
  kura::storage_test::TTempDirectory directory_;
  std::optional<TWorkingDirectory> working_;
};

// `row` as the table keeps it: each string cut to its field size on a character boundary,
// without trailing blanks.
QuestRow AsStored(QuestRow row);

// The number of records in the table Quest of the working directory.
std::int32_t StoredQuestRecords();

// The sample site's folder (samples/site of the source tree).
std::string SampleSiteRoot();

// The eleven sample pages' document texts by address under `site`, and the rows a run
// stores from them, in storing order and as the table keeps them.
struct TSamplePages {
  std::map<std::string, std::string> pages;
  std::vector<QuestRow> stored;
};
TSamplePages ReadSamplePages(const std::string& site);

}  // namespace questlist::testing
