// A second process for the quest store tests: it opens the table Quest of a directory the
// way the window does (DQuest, empty database name, from that working directory) and reads
// its records, one command per line on standard input:
//   open <dir>    "ok <record count>"
//   next          the current record as a questlist extract line (without its line
//                 break), then the next record; "eof" after the last
#include <unistd.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/quest_store.h"
#include "app/row_listing.h"
#include "components/kura_engine.h"
#include "engine/storage/files/helper_loop.h"

namespace {

using namespace kura::storage_test;

class TQuestReader {
 public:
  THelperCommands Commands() {
    return {
        {"open", [this](std::istringstream& words) { return Open(words); }},
        {"next", [this](std::istringstream&) { return Next(); }},
    };
  }

 private:
  std::string Open(std::istringstream& words) {
    if (chdir(Word(words).c_str()) != 0) return "error chdir";
    questlist::ConfigureQuestTable(quest_);
    quest_.Open();
    return Ok(std::to_string(quest_.RecordCount()));
  }

  std::string Next() {
    if (quest_.Eof()) return "eof";
    questlist::QuestRow row;
    row.Level = quest_.FieldByName("Level").AsString();
    row.QName = quest_.FieldByName("QName").AsString();
    row.Basyo = quest_.FieldByName("Basyo").AsString();
    row.Jikan = quest_.FieldByName("Jikan").AsString();
    row.KKin = quest_.FieldByName("KKin").AsString();
    row.HKinS = quest_.FieldByName("HKinS").AsString();
    row.HKin = static_cast<std::int32_t>(quest_.FieldByName("HKin").AsInteger());
    row.HRPS = quest_.FieldByName("HRPS").AsString();
    row.HRP = static_cast<std::int32_t>(quest_.FieldByName("HRP").AsInteger());
    row.Irai = quest_.FieldByName("Irai").AsString();
    row.Jyouken = quest_.FieldByName("Jyouken").AsString();
    quest_.Next();
    std::string line = questlist::QuestRowLine(row, std::nullopt);
    line.pop_back();
    return line;
  }

  kura::TKuraEngineRef engine_;
  kura::TKuraTable quest_;
};

}  // namespace

int main() {
  TQuestReader reader;
  return RunHelperLoop(reader.Commands());
}
