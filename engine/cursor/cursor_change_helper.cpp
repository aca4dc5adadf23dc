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
//   churn <seed> <n>                   the changes of ChurnScript(seed, n), a line "done <i>"
//                                      after the i-th
// It exits at the end of its input, which releases everything it holds.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cursor/cursor_test_support.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/files/helper_loop.h"
#include "engine/storage/tables/tables_test_support.h"

namespace {

using namespace kura;
using namespace kura::storage_test;
using cursor_test::TPerson;

class TChangeHelper {
 public:
  const THelperCommands& Commands() const noexcept { return commands_; }

 private:
  std::string Protocol(std::istringstream& words) {
    const bool optimistic = Word(words) == "optimistic";
    helper_.Session().SetLockProtocol(optimistic ? TLockProtocol::lpOptimistic : TLockProtocol::lpPessimistic);
    return Ok();
  }

  std::string Open(std::istringstream& words) {
    cursor_ = std::make_unique<TDataCursor>(helper_.Session().OpenDatabase(Word(words)));
    cursor_->OpenCursor("People");
    cursor_->SetIndexByName("NameCount");
    record_.assign(cursor_->RecordSize(), 0);
    return Ok();
  }

  std::string InsertOne(std::istringstream& words) {
    TPerson person;
    words >> person.name >> person.count >> person.city;
    Insert(person);
    return Ok();
  }

  std::string InsertMany(std::istringstream& words) {
    const std::string prefix = Word(words);
    const int count = Number(words);
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%05d", i);
      Insert({.name = prefix + name, .count = i % 7, .city = "City"});
    }
    return Ok();
  }

  std::string Edit(std::istringstream& words) {
    GoTo(words);
    cursor_->GetCurrentRecord(record_);
    cursor_->GetCurrentRecord(record_, true);
    return Ok();
  }

  std::string Post(std::istringstream& words) {
    cursor_->Fields().SetField(cursor_test::kCountField, record_, std::int64_t{Number(words)});
    cursor_->UpdateRecord(record_);
    return Ok();
  }

  std::string Delete(std::istringstream& words) {
    GoTo(words);
    cursor_->DeleteRecord();
    return Ok();
  }

  std::string Churn(std::istringstream& words) {
    const auto seed = static_cast<std::uint32_t>(Number(words));
    const std::vector<cursor_test::TChurnChange> script = cursor_test::ChurnScript(seed, Number(words));
    for (std::size_t i = 0; i < script.size(); ++i) {
      const cursor_test::TChurnChange& change = script[i];
      std::istringstream key(change.person.name + " " + std::to_string(change.oldCount));
      if (change.kind == cursor_test::TChurnChange::TKind::ckInsert) {
        Insert(change.person);
      } else if (change.kind == cursor_test::TChurnChange::TKind::ckDelete) {
        Delete(key);
      } else {
        Edit(key);
        std::istringstream count(std::to_string(change.person.count));
        Post(count);
      }
      std::cout << "done " << i + 1 << std::endl;
    }
    return Ok();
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

  table_test::THelperSession helper_;
  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint8_t> record_;

  const THelperCommands commands_{
      {"retries", [this](auto& words) { return helper_.Retries(words); }},
      {"protocol", [this](auto& words) { return Protocol(words); }},
      {"open", [this](auto& words) { return Open(words); }},
      {"insert", [this](auto& words) { return InsertOne(words); }},
      {"insert-many", [this](auto& words) { return InsertMany(words); }},
      {"edit", [this](auto& words) { return Edit(words); }},
      {"post", [this](auto& words) { return Post(words); }},
      {"cancel", [this](auto&) { return cursor_->CancelEdit(), Ok(); }},
      {"delete", [this](auto& words) { return Delete(words); }},
      {"churn", [this](auto& words) { return Churn(words); }},
  };
};

}  // namespace

int main() { return RunHelperLoop(TChangeHelper().Commands()); }
