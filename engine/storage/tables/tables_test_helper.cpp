// A second process for the table and directory tests: one engine with one session that
// opens a database and works on its tables as told, one command per line on standard input,
// answering one line each: "ok ..." or "error <engine code>".
//   drop-root                          runs as nobody from here on when started as root
//   retries <wait ms> <retries>        every table lock and the session's record locks
//   open-db <dir>                      -> "ok <locking off 0|1>"
//   create <table>                     the sample table, left closed
//   open <table> shared|exclusive      -> "ok <read-only 0|1>"
//   close <table> | delete <table>
//   slot <table>                       -> "ok <lock-file slot>"
//   list-version                       -> "ok <version of the lock file's table list>"
//   begin-read <table> | begin-write <table> | end-write <table>  -> "ok <changed 0|1>"
//   end-read <table>
//   append <table> <count>             -> "ok <slot>"
//   records <table>                    -> "ok <record count>"
//   start-transaction | commit | rollback
// It exits at the end of its input, which releases everything it holds.
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/storage/files/helper_loop.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/tables_test_support.h"

namespace {

using namespace kura;
using namespace kura::storage_test;

class TTableHelper {
 public:
  const THelperCommands& Commands() const noexcept { return commands_; }

 private:
  TDataTable& Table(std::istringstream& words) {
    const std::string name = Word(words);
    TDataTable* table = directory_->FindOpenTable(name);
    if (table == nullptr) throw std::invalid_argument("table not open: " + name);
    return *table;
  }

  std::string OpenDatabase(std::istringstream& words) {
    directory_ = &helper_.Session().OpenDatabase(Word(words));
    return Ok(Flag(directory_->LockingOff()));
  }

  std::string OpenTable(std::istringstream& words) {
    const std::string name = Word(words);
    const TDataTable& table = directory_->OpenTable(name, Word(words) == "exclusive");
    return Ok(Flag(table.ReadOnly()));
  }

  table_test::THelperSession helper_;
  TDataDirectory* directory_ = nullptr;

  const THelperCommands commands_{
      {"drop-root", [](auto&) { return DropRoot(); }},
      {"retries", [this](auto& words) { return helper_.Retries(words); }},
      {"open-db", [this](auto& words) { return OpenDatabase(words); }},
      {"create", [this](auto& words) { return table_test::CreateSampleTable(*directory_, Word(words)), Ok(); }},
      {"open", [this](auto& words) { return OpenTable(words); }},
      {"close", [this](auto& words) { return directory_->CloseTable(Table(words)), Ok(); }},
      {"delete", [this](auto& words) { return directory_->DeleteTable(Word(words)), Ok(); }},
      {"slot", [this](auto& words) { return Ok(std::to_string(Table(words).Locks()->Slot())); }},
      {"list-version", [this](auto&) { return Ok(std::to_string(directory_->Locks().ListVersion())); }},
      {"begin-read", [this](auto& words) { return Ok(Flag(Table(words).BeginRead())); }},
      {"end-read", [this](auto& words) { return Table(words).EndRead(), Ok(); }},
      {"begin-write", [this](auto& words) { return Ok(Flag(Table(words).BeginWrite())); }},
      {"end-write", [this](auto& words) { return Ok(Flag(Table(words).EndWrite())); }},
      {"append",
       [this](auto& words) {
         TDataTable& table = Table(words);
         std::int32_t count = 0;
         words >> count;
         return Ok(std::to_string(table_test::AppendRecord(table, count)));
       }},
      {"records", [this](auto& words) { return Ok(std::to_string(Table(words).Header().recordCount)); }},
      {"start-transaction", [this](auto&) { return directory_->StartTransaction(), Ok(); }},
      {"commit", [this](auto&) { return directory_->Commit(false), Ok(); }},
      {"rollback", [this](auto&) { return directory_->Rollback(), Ok(); }},
  };
};

}  // namespace

int main() { return RunHelperLoop(TTableHelper().Commands()); }
