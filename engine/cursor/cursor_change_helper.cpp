// A second process for the record change tests: one engine with one session whose cursor
// changes the "People" table as told, one command per line on standard input, answering
// one line each: "ok" or "error <engine code>".
//   retries <wait ms> <retries>        every table lock and the session's record locks
//   protocol pessimistic|optimistic    the session's lock protocol
//   open <dir>                         a cursor on People in the NameCount index
//   insert <name> <count> <city>
//   insert-many <prefix> <n>           n people <prefix>00000, <prefix>00001, ...
//   edit <name> <count>                the record read for an edit (with its lock)
//   post <count>                       the edited record updated with that count
//   cancel                             the edit ended
//   delete <name> <count>
// It exits at the end of its input, which releases everything it holds.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/cursor_test_support.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/tables_test_support.h"

namespace {

using namespace kura;
using cursor_test::TPerson;

class TChangeHelper {
 public:
  std::string Run(const std::string& command, std::istringstream& words) {
    try {
      Execute(command, words);
      return "ok";
    } catch (const EKuraEngineError& error) {
      return "error " + std::to_string(error.EngineCode());
    } catch (const std::exception& error) {
      return std::string("error ") + error.what();
    }
  }

 private:
  void Execute(const std::string& command, std::istringstream& words) {
    if (command == "retries") {
      TLockRetryRule rule;
      words >> rule.waitTime >> rule.retryCount;
      table_test::UseLockRetries(engine_, rule);
      Session().SetLockWaitTime(static_cast<std::uint16_t>(rule.waitTime));
      Session().SetLockRetryCount(static_cast<std::uint8_t>(rule.retryCount));
    } else if (command == "protocol") {
      std::string protocol;
      words >> protocol;
      Session().SetLockProtocol(protocol == "optimistic" ? TLockProtocol::lpOptimistic : TLockProtocol::lpPessimistic);
    } else if (command == "open") {
      std::string directory;
      words >> directory;
      cursor_ = std::make_unique<TDataCursor>(Session().OpenDatabase(directory));
      cursor_->OpenCursor("People");
      cursor_->SetIndexByName("NameCount");
      record_.assign(cursor_->RecordSize(), 0);
    } else if (command == "insert") {
      TPerson person;
      words >> person.name >> person.count >> person.city;
      Insert(person);
    } else if (command == "insert-many") {
      std::string prefix;
      int count = 0;
      words >> prefix >> count;
      for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d", i);
        Insert({.name = prefix + name, .count = i % 7, .city = "City"});
      }
    } else if (command == "edit") {
      GoTo(words);
      cursor_->GetCurrentRecord(record_);
      cursor_->GetCurrentRecord(record_, true);
    } else if (command == "post") {
      std::int64_t count = 0;
      words >> count;
      cursor_->Fields().SetField(cursor_test::kCountField, record_, count);
      cursor_->UpdateRecord(record_);
    } else if (command == "cancel") {
      cursor_->CancelEdit();
    } else if (command == "delete") {
      GoTo(words);
      cursor_->DeleteRecord();
    } else {
      throw std::runtime_error("unknown command");
    }
  }

  void Insert(const TPerson& person) {
    const TRecordFields& fields = cursor_->Fields();
    cursor_->InitNewRecord(record_);
    fields.SetField(cursor_test::kNameField, record_, person.name);
    fields.SetField(cursor_test::kCountField, record_, std::int64_t{person.count});
    fields.SetField(cursor_test::kCityField, record_, person.city);
    cursor_->InsertRecord(record_, {.reposition = false});
  }

  void GoTo(std::istringstream& words) {
    std::string name;
    std::int64_t count = 0;
    words >> name >> count;
    const TFieldValue values[] = {name, count};
    // Without strict change detection, what others wrote shows after a refresh.
    cursor_->Refresh();
    if (!cursor_->FindKey(cursor_->SearchKey(values), false)) throw std::runtime_error("no such person");
  }

  TDataSession& Session() {
    if (session_ == nullptr) session_ = engine_.CreateSession("helper");
    return *session_;
  }

  TDataEngine engine_;
  TDataSession* session_ = nullptr;
  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint8_t> record_;
};

}  // namespace

int main() {
  TChangeHelper helper;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::cout << helper.Run(command, words) << std::endl;
  }
  return 0;
}
