// A second process for the lock tests: it opens a database directory's lock file (and a
// table's data file) through the engine's lock classes and takes or releases locks as told,
// one command per line on standard input, answering one line each: "ok ..." or
// "error <engine code>".
//   drop-root                         runs as nobody from here on when started as root
//   open <dir> <wait ms> <retries>    opens <dir>/kura.lck -> "ok <locking off 0|1>"
//   add <table>                       FindOrAddTable -> "ok <slot>"
//   list                              re-reads the list -> "ok <version> <names...>"
//   dir-read-lock | dir-read-unlock | dir-write-lock | dir-write-unlock
//   all-trans-lock | all-trans-unlock
//   read-lock <table>                 -> "ok <taken 0|1> <byte>"
//   read-unlock <table> | trans-lock <table> | trans-unlock <table>
//   write-lock <table> <with transaction byte 0|1> -> "ok <taken 0|1>"
//   write-unlock <table> <with transaction byte 0|1>
//   data-open <path>                  the data file for the record commands
//   record-lock <n> | record-unlock <n> | table-lock | table-unlock
//   semaphore-lock <n>                -> "ok <locked 0|1>"
// It exits at the end of its input, which releases everything it holds.
#include <memory>
#include <sstream>
#include <string>

#include "engine/storage/files/engine_file.h"
#include "engine/storage/files/helper_loop.h"
#include "engine/storage/locks/data_directory_locks.h"
#include "engine/storage/locks/lock_test_support.h"
#include "engine/storage/locks/record_locks.h"

namespace {

using namespace kura;
using namespace kura::storage_test;

class TLockHelper {
 public:
  const THelperCommands& Commands() const noexcept { return commands_; }

 private:
  std::string Open(std::istringstream& words) {
    const std::string directory = Word(words);
    TLockRetryRule rule;
    words >> rule.waitTime >> rule.retryCount;
    session_.lock = rule;
    records_.reset();
    directory_ = std::make_unique<TDataDirectoryLocks>(
        registry_, errors_, compression_,
        TDataDirectoryLocks::TSetup{.databaseName = directory,
                                    .lockFilePath = directory + "/kura.lck",
                                    .settings = lock_test::SettingsWith(rule)});
    directory_->OpenLockFile([directory] { return lock_test::DataFilesIn(directory); });
    return Ok(Flag(directory_->LockingOff()));
  }

  TDataTableLocks& Table(std::istringstream& words) { return directory_->FindOrAddTable(Word(words)); }

  std::string List() {
    directory_->DirectoryReadLock();
    directory_->RefreshTableList();
    directory_->DirectoryReadUnlock();
    std::string result = std::to_string(directory_->ListVersion());
    for (std::int32_t slot = 1; slot <= directory_->TableCount(); ++slot) {
      result += " " + directory_->TableInSlot(slot).Name();
    }
    return Ok(result);
  }

  std::string DataOpen(std::istringstream& words) {
    records_.reset();
    dataFile_.Close();
    dataFile_.SetFileName(Word(words));
    dataFile_.Open();
    records_ = std::make_unique<TRecordLocks>(dataFile_, directory_->Regions(), session_, nullptr, [] { return false; });
    return Ok();
  }

  TEngineErrors errors_;
  TFileRegistry registry_{errors_};
  TCompressionHooks compression_;
  TSessionLockSettings session_;
  std::unique_ptr<TDataDirectoryLocks> directory_;
  TEngineFile dataFile_{registry_, errors_, compression_};
  std::unique_ptr<TRecordLocks> records_;

  const THelperCommands commands_{
      {"drop-root", [](auto&) { return DropRoot(); }},
      {"open", [this](auto& words) { return Open(words); }},
      {"add", [this](auto& words) { return Ok(std::to_string(Table(words).Slot())); }},
      {"list", [this](auto&) { return List(); }},
      {"dir-read-lock", [this](auto&) { return Ok(Flag(directory_->DirectoryReadLock())); }},
      {"dir-read-unlock", [this](auto&) { return directory_->DirectoryReadUnlock(), Ok(); }},
      {"dir-write-lock", [this](auto&) { return Ok(Flag(directory_->DirectoryWriteLock())); }},
      {"dir-write-unlock", [this](auto&) { return directory_->DirectoryWriteUnlock(), Ok(); }},
      {"all-trans-lock", [this](auto&) { return directory_->LockAllTransactions(), Ok(); }},
      {"all-trans-unlock", [this](auto&) { return directory_->UnlockAllTransactions(), Ok(); }},
      {"read-lock",
       [this](auto& words) {
         TDataTableLocks& table = Table(words);
         const bool taken = table.ReadLock();
         return Ok(Flag(taken) + " " + std::to_string(table.ReadByte()));
       }},
      {"read-unlock", [this](auto& words) { return Table(words).ReadUnlock(), Ok(); }},
      {"write-lock",
       [this](auto& words) {
         TDataTableLocks& table = Table(words);
         return Ok(Flag(table.WriteLock(Number(words) != 0)));
       }},
      {"write-unlock",
       [this](auto& words) {
         TDataTableLocks& table = Table(words);
         return table.WriteUnlock(Number(words) != 0), Ok();
       }},
      {"trans-lock", [this](auto& words) { return Table(words).TransLock(), Ok(); }},
      {"trans-unlock", [this](auto& words) { return Table(words).TransUnlock(), Ok(); }},
      {"data-open", [this](auto& words) { return DataOpen(words); }},
      {"record-lock", [this](auto& words) { return records_->LockRecord(Number(words)), Ok(); }},
      {"record-unlock", [this](auto& words) { return records_->UnlockRecord(Number(words)), Ok(); }},
      {"table-lock", [this](auto&) { return records_->LockTable(), Ok(); }},
      {"table-unlock", [this](auto&) { return records_->UnlockTable(), Ok(); }},
      {"semaphore-lock", [this](auto& words) { return Ok(Flag(records_->LockSemaphore(Number(words)))); }},
  };
};

}  // namespace

int main() { return RunHelperLoop(TLockHelper().Commands()); }
