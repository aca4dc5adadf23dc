// Failing disks: every write, flush, truncation and rename of a scripted run of changes
// is made to fail in turn (k = 1, 2, ... until the run needs fewer calls). The failing
// call must come back as an engine error, the table must be sound afterwards (after repair
// where a change was half written), and every record must be as the changes before the
// failing one left it, or, for the records the failing change touched, as it would have
// left them. A change writes its record before its BLOB blocks, so a failure in between
// leaves the record with what of its BLOB value was written; repair keeps that part.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/record_changes_test_support.h"
#include "engine/cursor/table_verify.h"
#include "engine/storage/files/faulty_files.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::change_test {
namespace {

using storage_test::TFaultyFiles;
using storage_test::TFileCall;

// The records by name.
using TState = std::map<std::string, TItem>;

// One change of the script, and what it does to the records when it succeeds.
struct TStep {
  std::string name;
  std::function<void(TDataCursor& cursor, TDataDirectory& directory)> run;
  std::function<void(TState& state)> apply;
};

TItem Item(const std::string& name, int count, const std::string& notes) {
  return {.name = name, .count = count, .city = "Berlin", .notes = notes};
}

void Update(TDataCursor& cursor, const std::string& name, const std::function<void(std::span<std::uint8_t>)>& change) {
  ASSERT_TRUE(GoToName(cursor, name)) << name;
  std::vector<std::uint8_t> record(cursor.RecordSize());
  ASSERT_EQ(cursor.GetCurrentRecord(record), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(record, true), 0);
  change(record);
  cursor.UpdateRecord(record);
}

// Inserts, an update with a new BLOB value, a delete, a committed transaction, and at
// last an emptying (which needs the table exclusively: a shared cursor reopens for it).
std::vector<TStep> Script(bool exclusive) {
  std::vector<TStep> steps;
  for (int i = 1; i <= 4; ++i) {
    const TItem item = Item("Item" + std::to_string(i), i, std::string(300 * i, static_cast<char>('a' + i)));
    steps.push_back({"insert " + item.name, [item](TDataCursor& cursor, TDataDirectory&) { InsertItem(cursor, item); },
                     [item](TState& state) { state[item.name] = item; }});
  }
  steps.push_back({"update Item2",
                   [](TDataCursor& cursor, TDataDirectory&) {
                     Update(cursor, "Item2", [&](std::span<std::uint8_t> record) {
                       cursor.Fields().SetField(kCountField, record, std::int64_t{20});
                       cursor.WriteBlobValue(kNotesField, record, std::vector<std::uint8_t>(1200, 'z'));
                     });
                   },
                   [](TState& state) {
                     state["Item2"].count = 20;
                     state["Item2"].notes = std::string(1200, 'z');
                   }});
  steps.push_back({"delete Item3",
                   [](TDataCursor& cursor, TDataDirectory&) {
                     ASSERT_TRUE(GoToName(cursor, "Item3"));
                     cursor.DeleteRecord();
                   },
                   [](TState& state) { state.erase("Item3"); }});
  steps.push_back({"transaction",
                   [](TDataCursor& cursor, TDataDirectory& directory) {
                     directory.StartTransaction();
                     try {
                       InsertItem(cursor, Item("Item5", 5, std::string(700, 'e')));
                       Update(cursor, "Item1", [&](std::span<std::uint8_t> record) {
                         cursor.Fields().SetField(kCountField, record, std::int64_t{10});
                       });
                       directory.Commit(true);
                     } catch (...) {
                       if (directory.InTransaction()) directory.Rollback();
                       throw;
                     }
                   },
                   [](TState& state) {
                     state["Item5"] = Item("Item5", 5, std::string(700, 'e'));
                     state["Item1"].count = 10;
                   }});
  steps.push_back({"empty",
                   [exclusive](TDataCursor& cursor, TDataDirectory&) {
                     if (!exclusive) {
                       const std::string table = cursor.TableName();
                       cursor.CloseCursor();
                       cursor.OpenCursor(table, {.exclusive = true});
                     }
                     cursor.EmptyTable();
                   },
                   [](TState& state) { state.clear(); }});
  return steps;
}

TState ReadState(TDataCursor& cursor) {
  TState state;
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    TItem item = ItemOf(cursor, record);
    // AutoInc values follow the order of the inserts that reached the table.
    item.serial.reset();
    state[item.name] = item;
  }
  return state;
}

class IoFaultTest : public table_test::TablesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { engine_.FileRegistry().SetDiskFileMaker(faults_.Maker()); }

  // Runs the script on a new table with the k-th call failing; returns false when the
  // script needed fewer than k calls.
  bool RunWithFault(std::uint64_t k) {
    const std::string table = "Faulty" + std::to_string(k);
    database_.CloseTable(database_.CreateTable(table, ItemsDefinition()));
    const bool exclusive = GetParam();
    const int errorNumber = k % 2 == 0 ? EIO : ENOSPC;
    faults_.Arm(TFaultyFiles::Bit(TFileCall::fcWrite) | TFaultyFiles::Bit(TFileCall::fcFlush) |
                    TFaultyFiles::Bit(TFileCall::fcTruncate) | TFaultyFiles::Bit(TFileCall::fcRename),
                k, errorNumber);
    TState state;
    std::optional<TState> failedBefore;
    std::optional<TState> failedAfter;
    std::string failedStep;
    std::string failedError;
    {
      TDataCursor cursor(database_);
      try {
        cursor.OpenCursor(table, {.exclusive = exclusive});
        for (const TStep& step : Script(exclusive)) {
          TState after = state;
          step.apply(after);
          try {
            step.run(cursor, database_);
          } catch (const EKuraEngineError& error) {
            failedError = error.what();
            failedBefore = state;
            failedAfter = after;
            failedStep = step.name;
            break;
          }
          state = std::move(after);
        }
        if (!failedBefore) cursor.CloseCursor();
      } catch (const EKuraEngineError&) {
        // Opening or closing failed: no change was lost, the last one may be half written.
        failedBefore = failedAfter = state;
        failedStep = "open or close";
      }
      faults_.Disarm();
      // What the engine still holds is written now that the disk works again.
      try {
        cursor.CloseCursor();
      } catch (const EKuraEngineError&) {
        // The table is checked and mended below.
      }
    }
    if (!faults_.Failed()) {
      EXPECT_FALSE(failedBefore) << "an error without a failed call at " << failedStep << ": " << failedError;
      EXPECT_EQ(Read(table), state);
      return false;
    }
    EXPECT_TRUE(failedBefore) << "call " << k << " failed unnoticed";
    SCOPED_TRACE("call " + std::to_string(k) + " failed in " + failedStep);
    if (VerifyTable(database_, table) != 0) {
      RepairTable(database_, table);
      EXPECT_EQ(VerifyTable(database_, table), 0U);
    }
    // Each record as before the failing change or as after it.
    const TState final = Read(table);
    for (const TState* known : {&*failedBefore, &*failedAfter}) {
      for (const auto& [name, item] : *known) {
        const auto found = final.find(name);
        const auto before = failedBefore->find(name);
        const auto after = failedAfter->find(name);
        const bool asBefore = found == final.end() ? before == failedBefore->end()
                                                   : before != failedBefore->end() && before->second == found->second;
        // A BLOB value may have lost the blocks that were not written.
        const auto sameOrWithPartOfNotes = [&](TItem expected) {
          const std::string& notes = found->second.notes;
          if (!expected.notes.starts_with(notes)) return false;
          expected.notes = notes;
          return expected == found->second;
        };
        const bool asAfter = found == final.end() ? after == failedAfter->end()
                                                  : after != failedAfter->end() && sameOrWithPartOfNotes(after->second);
        EXPECT_TRUE(asBefore || asAfter) << name << ": " << ::testing::PrintToString(found->second);
      }
    }
    for (const auto& [name, item] : final) {
      EXPECT_TRUE(failedBefore->contains(name) || failedAfter->contains(name)) << "unknown record " << name;
    }
    return true;
  }

  TState Read(const std::string& table) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(table);
    TState state = ReadState(cursor);
    cursor.CloseCursor();
    return state;
  }

  TFaultyFiles faults_;
};

TEST_P(IoFaultTest, EveryFailingCallIsReportedAndLosesNoCommittedChange) {
  std::uint64_t k = 1;
  while (RunWithFault(k) && !HasFatalFailure()) ++k;
  // The script makes a real number of calls, each of which was made to fail once.
  EXPECT_GT(k, 20U);
  RecordProperty("faults", static_cast<int>(k - 1));
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, IoFaultTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Exclusive" : "Shared";
                         });

}  // namespace
}  // namespace kura::change_test
