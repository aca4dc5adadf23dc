/*
 * Test fixtures around the table Quest. A temporary directory gets an empty Quest created from the
 * sample field list and becomes the working directory. StoredQuestRecords counts that table's
 * records. ReadSamplePages reads the sample site's pages and turns their rows into the form the
 * table keeps, by running them through AsStored. Unlike CutToFieldSize, the expected stored values
 * are cut on cp932 character boundaries and lose their trailing blanks.
 */
#include "app/quest_test_support.h"

#include <stdexcept>

#include "app/c_file.h"
#include "app/quest_list.h"
#include "app/quest_table_definition.h"
#include "app/quest_table.h"
#include "components/kura_engine.h"
#include "components/kura_table.h"
#include "engine/common/cp932_cut.h"
#include "platform/browser/page_normaliser.h"

namespace questlist::testing {
namespace {

// A string as a String field of `size` bytes keeps it: cut on a character boundary, without
// trailing blanks.
std::string Stored(const std::string& text, std::size_t size) {
  // CutCp932 keeps at most `size` bytes without splitting a double-byte character.
  std::string stored(kura::CutCp932(text, size));
  // When the text is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // the whole string is erased.
  stored.erase(stored.find_last_not_of(' ') + 1);
  return stored;
}

}  // namespace

// Only the string fields are cut; HKin, HRP and Dropped keep their values.
QuestRow AsStored(QuestRow row) {
  row.Level = Stored(row.Level, kLevelSize);
  row.QName = Stored(row.QName, kQNameSize);
  row.Basyo = Stored(row.Basyo, kBasyoSize);
  row.Jikan = Stored(row.Jikan, kJikanSize);
  row.KKin = Stored(row.KKin, kKKinSize);
  row.HKinS = Stored(row.HKinS, kHKinSSize);
  row.HRPS = Stored(row.HRPS, kHRPSSize);
  row.Irai = Stored(row.Irai, kIraiSize);
  row.Jyouken = Stored(row.Jyouken, kJyoukenSize);
  return row;
}

TQuestWorkingDirectory::TQuestWorkingDirectory() {
  // "samples/site/../quest.fields" is the same samples/quest.fields that quest_table_test checks
  // the sizes against.
  CreateQuestTable(directory_.Path(), SampleSiteRoot() + "/../quest.fields");
  // The table is created before the directory becomes the working directory. Members are destroyed
  // in reverse order, so working_ goes before directory_.
  working_.emplace(directory_.Path());
}

TQuestWorkingDirectory::~TQuestWorkingDirectory() = default;

// No database name is set, so this counts the Quest of whatever directory is current. The caller
// needs a TQuestWorkingDirectory alive for that to be the test's table.
std::int32_t StoredQuestRecords() {
  const kura::TKuraEngineRef engine;
  kura::TKuraTable quest;
  quest.SetTableName("Quest");
  quest.Open();
  return quest.RecordCount();
}

std::string SampleSiteRoot() { return KURA_SOURCE_DIR "/samples/site"; }

TSamplePages ReadSamplePages(const std::string& site) {
  TSamplePages sample;
  for (const std::string_view path : kQuestPagePaths) {
    // The files are always read from the local sample folder. `site` only forms the keys below, so
    // the map can be looked up by the addresses a run fetches.
    const std::string text = kura::platform::NormalisePage(ReadFileBytes(SampleSiteRoot() + std::string(path)));
    sample.pages[site + std::string(path)] = text;
    for (const QuestRow& row : ExtractQuestRows(text)) {
      // Rows marked Dropped are left out, so `stored` holds only the rows a run keeps, in page
      // order and then row order.
      if (!row.Dropped) sample.stored.push_back(AsStored(row));
    }
  }
  return sample;
}

}  // namespace questlist::testing
