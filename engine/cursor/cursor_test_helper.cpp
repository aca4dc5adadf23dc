// A second process for the cursor tests: one engine with one session that opens a database
// and changes a table as told, one command per line on standard input, answering one line
// each: "ok ..." or "error <engine code>".
//   retries <wait ms> <retries>        every table lock and the session's record locks
//   open <dir> <table>                 the database and the table, shared
//   insert <name> <count> <city>       -> "ok <slot>"
//   delete <slot> | update <slot> <count>
//   lock <slot> | unlock <slot>        a record lock, as an edit in this process holds it
// It exits at the end of its input, which releases everything it holds.
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/cursor/cursor_test_support.h"
#include "engine/storage/files/helper_loop.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/tables_test_support.h"

namespace {

using namespace kura;
using namespace kura::storage_test;

class TCursorHelper {
 public:
  const THelperCommands& Commands() const noexcept { return commands_; }

 private:
  static std::uint32_t Slot(std::istringstream& words) { return static_cast<std::uint32_t>(Number(words)); }

  std::string Open(std::istringstream& words) {
    const std::string directory = Word(words);
    table_ = &helper_.Session().OpenDatabase(directory).OpenTable(Word(words), false);
    return Ok();
  }

  TDataTable& Table() {
    if (table_ == nullptr) throw std::runtime_error("no table");
    return *table_;
  }

  std::string Insert(std::istringstream& words) {
    cursor_test::TPerson person;
    words >> person.name >> person.count >> person.city;
    return Ok(std::to_string(cursor_test::InsertPerson(Table(), person)));
  }

  std::string Update(std::istringstream& words) {
    const std::uint32_t slot = Slot(words);
    cursor_test::UpdateCount(Table(), slot, Number(words));
    return Ok();
  }

  table_test::THelperSession helper_;
  TDataTable* table_ = nullptr;

  const THelperCommands commands_{
      {"retries", [this](auto& words) { return helper_.Retries(words); }},
      {"open", [this](auto& words) { return Open(words); }},
      {"insert", [this](auto& words) { return Insert(words); }},
      {"delete", [this](auto& words) { return cursor_test::DeleteRecord(Table(), Slot(words)), Ok(); }},
      {"update", [this](auto& words) { return Update(words); }},
      {"lock", [this](auto& words) { return Table().LockRecord(Number(words)), Ok(); }},
      {"unlock", [this](auto& words) { return Table().UnlockRecord(Number(words)), Ok(); }},
  };
};

}  // namespace

int main() { return RunHelperLoop(TCursorHelper().Commands()); }
