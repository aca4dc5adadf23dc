// A second process for the cursor tests: one engine with one session that opens a database
// and changes a table as told, one command per line on standard input, answering one line
// each: "ok ..." or "error <engine code>".
//   retries <wait ms> <retries>        every table lock and the session's record locks
//   open <dir> <table>                 the database and the table, shared
//   insert <name> <count> <city>       -> "ok <slot>"
//   delete <slot> | update <slot> <count>
//   lock <slot> | unlock <slot>        a record lock, as an edit in this process holds it
// It exits at the end of its input, which releases everything it holds.
#include <iostream>
#include <sstream>
#include <string>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/cursor_test_support.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/tables_test_support.h"

namespace {

using namespace kura;

class TCursorHelper {
 public:
  std::string Run(const std::string& command, std::istringstream& words) {
    try {
      return Execute(command, words);
    } catch (const EKuraEngineError& error) {
      return "error " + std::to_string(error.EngineCode());
    } catch (const std::exception& error) {
      return std::string("error ") + error.what();
    }
  }

 private:
  std::string Execute(const std::string& command, std::istringstream& words) {
    if (command == "retries") {
      TLockRetryRule rule;
      words >> rule.waitTime >> rule.retryCount;
      table_test::UseLockRetries(engine_, rule);
      Session().SetLockWaitTime(static_cast<std::uint16_t>(rule.waitTime));
      Session().SetLockRetryCount(static_cast<std::uint8_t>(rule.retryCount));
      return "ok";
    }
    if (command == "open") {
      std::string directory;
      std::string table;
      words >> directory >> table;
      table_ = &Session().OpenDatabase(directory).OpenTable(table, false);
      return "ok";
    }
    if (table_ == nullptr) return "error no table";
    std::uint32_t slot = 0;
    if (command == "insert") {
      cursor_test::TPerson person;
      words >> person.name >> person.count >> person.city;
      return "ok " + std::to_string(cursor_test::InsertPerson(*table_, person));
    }
    words >> slot;
    if (command == "delete") {
      cursor_test::DeleteRecord(*table_, slot);
    } else if (command == "update") {
      std::int32_t count = 0;
      words >> count;
      cursor_test::UpdateCount(*table_, slot, count);
    } else if (command == "lock") {
      table_->LockRecord(static_cast<std::int32_t>(slot));
    } else if (command == "unlock") {
      table_->UnlockRecord(static_cast<std::int32_t>(slot));
    } else {
      return "error unknown command";
    }
    return "ok";
  }

  TDataSession& Session() {
    if (session_ == nullptr) session_ = engine_.CreateSession("helper");
    return *session_;
  }

  TDataEngine engine_;
  TDataSession* session_ = nullptr;
  TDataTable* table_ = nullptr;
};

}  // namespace

int main() {
  TCursorHelper helper;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::cout << helper.Run(command, words) << std::endl;
  }
  return 0;
}
