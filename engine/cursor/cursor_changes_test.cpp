/*
 * Tests how a data cursor writes inserts, updates and deletes, and how the table's files, indexes,
 * triggers, error handlers, autoincrement counter, BLOBs and field defaults follow those changes.
 * Each test runs on the TablesTest fixture, whose SetUp creates the Items table; tests then open
 * their own cursors on it through the fixture's database_. The parameterised suite repeats its
 * tests for shared, exclusive and transaction use, opening through Open and ending through Close.
 * Close commits any transaction before the cursor closes. Refusals are checked by engine code and
 * message through RaisedBy or EngineCodeOf, and Files snapshots the file bytes so a test can show
 * a refused change wrote nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/record_changes_test_support.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/temporal_text.h"
#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::change_test {
namespace {

using storage_test::EngineCodeOf;

// How the table is used: shared (each change written at once), exclusively, or inside a
// transaction (changes kept in the caches until the end).
enum class TUse { uShared, uExclusive, uTransaction };

// The switch covers every TUse value, so the final empty return is reached only by a value outside
// the enum.
std::string UseName(const ::testing::TestParamInfo<TUse>& info) {
  switch (info.param) {
    case TUse::uShared:
      return "Shared";
    case TUse::uExclusive:
      return "Exclusive";
    case TUse::uTransaction:
      return "Transaction";
  }
  return "";
}

// The engine error an action raises: its code and message; code 0 when none.
struct TRaised {
  std::uint16_t code = 0;
  std::string message;
};

// Runs the action and captures an engine error's code and message instead of letting it propagate.
// Any other exception type passes through uncaught, and a normal return yields the default code 0
// with an empty message.
template <typename Action>
TRaised RaisedBy(Action&& action) {
  try {
    action();
  } catch (const EKuraEngineError& error) {
    return {error.EngineCode(), error.what()};
  }
  return {};
}

// SetUp creates Items with locale 0 and a zero counter. The static helpers wrap the read, lock,
// change and update sequence that an edit through the cursor needs.
class RecordChangesTest : public table_test::TablesTest {
 protected:
  void SetUp() override { CreateItems(kItems); }

  // Creates the table and closes it at once, so each test opens it through its own cursor.
  // localeId decides how string bounds compare, as the collation test shows, and lastAutoIncValue
  // seeds the counter that the next automatic value continues from.
  void CreateItems(const std::string& name, std::uint32_t localeId = 0, std::int32_t lastAutoIncValue = 0) {
    database_.CloseTable(database_.CreateTable(name, ItemsDefinition(localeId, lastAutoIncValue)));
  }

  // The transaction starts before the cursor opens, so the cursor's changes go into it. Only
  // uExclusive asks for an exclusive open.
  void Open(TDataCursor& cursor, TUse use) {
    if (use == TUse::uTransaction) database_.StartTransaction();
    cursor.OpenCursor(kItems, {.exclusive = use == TUse::uExclusive});
  }
  // Ends the use: the transaction committed, the cursor closed.
  void Close(TDataCursor& cursor) {
    // Commit comes first, while the cursor is still open; for shared and exclusive use no
    // transaction is active, so only the cursor closes.
    if (database_.InTransaction()) database_.Commit(false);
    cursor.CloseCursor();
  }

  TFileBytes Files() const { return ReadFiles(directory_.Path()); }

  // The current record, read again for an edit (with its lock).
  static std::vector<std::uint8_t> BeginEdit(TDataCursor& cursor) {
    // The first read fetches the record without a lock; the second, with true, reads it again and
    // takes the lock for the edit. Both reads are expected to return 0.
    std::vector<std::uint8_t> record(cursor.RecordSize());
    EXPECT_EQ(cursor.GetCurrentRecord(record), 0);
    EXPECT_EQ(cursor.GetCurrentRecord(record, true), 0);
    return record;
  }
  // Edits the current record: `change` on the edit's copy, then the update.
  static void Edit(TDataCursor& cursor, const std::function<void(std::span<std::uint8_t>)>& change,
                   const TUpdateOptions& options = {}) {
    // change works on the locked copy, so whatever it sets is what UpdateRecord writes. If
    // UpdateRecord throws, the edit is left open; the error-handler test ends it with CancelEdit.
    std::vector<std::uint8_t> record = BeginEdit(cursor);
    change(record);
    cursor.UpdateRecord(record, options);
  }
  static void SetCount(TDataCursor& cursor, std::span<std::uint8_t> record, std::int32_t count) {
    // The value is passed as std::int64_t, the same integer alternative GetField returns for
    // integer fields, such as Small's -5 in the defaults test.
    cursor.Fields().SetField(kCountField, record, std::int64_t{count});
  }
};

// Parameterised by TUse through INSTANTIATE_TEST_SUITE_P, so each TEST_P below runs once per use.
class RecordChangesUseTest : public RecordChangesTest, public ::testing::WithParamInterface<TUse> {};

// "<prefix><number>", appended: GCC 12's release build warns on a false overlap for
// literal + string.
std::string Numbered(std::string prefix, long number) {
  prefix += std::to_string(number);
  return prefix;
}

// Goes through unsigned char so bytes above 127 never reach std::toupper as negative values. It
// mirrors the case-insensitive City order, where "bern" sorts between "Bonn" and "CHUR".
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Inserts 120 items, then deletes, renames and recounts some of them. It checks that Primary,
// Serial and City agree with the data both before and after the cursor is reopened.
TEST_P(RecordChangesUseTest, InsertsUpdatesAndDeletesKeepEveryIndexInStep) {
  static const char* const kCities[] = {"Bonn", "bern", "CHUR", "Dublin", "essen"};
  std::vector<TItem> expected;
  {
    TDataCursor cursor(database_);
    Open(cursor, GetParam());
    for (int i = 0; i < 120; ++i) {
      // i * 37 % 120 binds before the addition, and since 37 and 120 share no factor it takes each
      // value 0 to 119 once. The names are therefore N1000 to N1119 in shuffled order; for example
      // i = 1 gives N1037 and i = 4 gives N1028. Count and city both use i % 5, so each city
      // starts with one count.
      const TItem item{.name = Numbered("N", 1000 + i * 37 % 120), .count = i % 5, .city = kCities[i % 5]};
      InsertItem(cursor, item);
      expected.push_back(item);
      // Serial is filled by the counter, so the insert with index i, counted from 0, is expected
      // to get i + 1.
      expected.back().serial = i + 1;
    }
    // Secondary keys change for every third item, the primary key for every seventh;
    // every fourth item goes.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      TItem& item = expected[i];
      ASSERT_TRUE(GoToName(cursor, item.name));
      // The delete is checked first, so an index divisible by 4 and also by 3 or 7 (0, 12, 28) is
      // removed, never edited. Its cleared name marks it for the erase_if after the loop.
      if (i % 4 == 0) {
        cursor.DeleteRecord();
        item.name.clear();
        continue;
      }
      // Only indices divisible by 3 or 7 reach the edit. For example, i = 21 gets count 521 and a
      // new name, while i = 14 changes only its name.
      if (i % 3 != 0 && i % 7 != 0) continue;
      if (i % 3 == 0) item.count = 500 + static_cast<std::int32_t>(i);
      // A name starting with "M" sorts before every name starting with "N", so the record moves to
      // the front of Primary.
      if (i % 7 == 0) item.name = std::string("M").append(item.name);
      Edit(cursor, [&](std::span<std::uint8_t> record) {
        cursor.Fields().SetField(kNameField, record, item.name);
        // Both fields are written on every edit; when only one of them changed, the other is
        // written back with its current value.
        SetCount(cursor, record, *item.count);
      });
    }
    std::erase_if(expected, [](const TItem& item) { return item.name.empty(); });
    // Checked before Close, so in transaction use the indexes are verified while the changes are
    // still uncommitted.
    EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
    Close(cursor);
  }

  // A second cursor, opened after the first has committed and closed, shows what reached the
  // files.
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
  EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(expected.size()));
  // Each index shows every remaining item in its order.
  const auto orderOf = [&](auto less) {
    std::vector<TItem> sorted = expected;
    std::sort(sorted.begin(), sorted.end(), less);
    std::vector<std::string> names;
    for (const TItem& item : sorted) names.push_back(item.name);
    return names;
  };
  EXPECT_EQ(Names(cursor), orderOf([](const TItem& a, const TItem& b) { return a.name < b.name; }));
  cursor.SetIndexByName("Serial");
  EXPECT_EQ(Names(cursor), orderOf([](const TItem& a, const TItem& b) { return a.serial < b.serial; }));
  cursor.SetIndexByName("City");
  // The expected City order compares the city without regard to case, then the count, then the
  // serial.
  EXPECT_EQ(Names(cursor), orderOf([](const TItem& a, const TItem& b) {
              return std::tuple(Upper(a.city), a.count, a.serial) < std::tuple(Upper(b.city), b.count, b.serial);
            }));
}

// UseName turns each value into the instance suffix, giving names that end in Shared, Exclusive or
// Transaction.
INSTANTIATE_TEST_SUITE_P(Uses, RecordChangesUseTest,
                         ::testing::Values(TUse::uShared, TUse::uExclusive, TUse::uTransaction), UseName);

// Runs each refused change on a fresh cursor, first shared and then exclusive, against a table
// holding only Alpha and Beta.
TEST_F(RecordChangesTest, RefusedChangesNameTheirCauseAndLeaveTheFilesAsTheyWere) {
  struct TCase {
    std::string what;
    std::function<void(TDataCursor&)> change;
    std::uint16_t code;
    std::string named;
  };
  // Captures the item by value, so each case's lambda keeps its own copy.
  const auto insert = [](TItem item) { return [item](TDataCursor& cursor) { InsertItem(cursor, item); }; };
  // The duplicates rely on the records inserted below. Alpha got serial 1 from the counter, so an
  // explicit serial 1 clashes in Serial. An empty city counts as a null string yet still fails the
  // City minimum.
  const std::vector<TCase> cases = {
      {"duplicate primary key", insert({.name = "Alpha"}), kErrDuplicateKey, "index 'Primary'"},
      {"duplicate unique secondary key", insert({.name = "Gamma", .serial = 1}), kErrDuplicateKey, "index 'Serial'"},
      {"update onto another key",
       [](TDataCursor& cursor) {
         ASSERT_TRUE(GoToName(cursor, "Beta"));
         Edit(cursor, [&](std::span<std::uint8_t> record) { cursor.Fields().SetField(kNameField, record, std::string("Alpha")); });
       },
       kErrDuplicateKey, "index 'Primary'"},
      {"required field left null", insert({.name = ""}), kErrValueRequired, "field 'Name'"},
      {"below the minimum", insert({.name = "Gamma", .count = -1}), kErrBelowMinimum, "field 'Count'"},
      {"above the maximum", insert({.name = "Gamma", .count = 1001}), kErrAboveMaximum, "field 'Count'"},
      {"null string below its minimum", insert({.name = "Gamma", .city = ""}), kErrBelowMinimum, "field 'City'"},
      {"update below the minimum",
       [](TDataCursor& cursor) {
         ASSERT_TRUE(GoToName(cursor, "Beta"));
         Edit(cursor, [&](std::span<std::uint8_t> record) { SetCount(cursor, record, -5); });
       },
       kErrBelowMinimum, "field 'Count'"},
  };
  {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    // Inserted once, before the loop. Every case must be refused, so the pair is expected
    // unchanged after each one.
    InsertItem(cursor, {.name = "Alpha", .count = 1, .notes = "first"});
    InsertItem(cursor, {.name = "Beta", .count = 2});
  }
  for (const bool exclusive : {false, true}) {
    for (const TCase& refused : cases) {
      SCOPED_TRACE(refused.what + (exclusive ? " (exclusive)" : " (shared)"));
      // Taken before the cursor opens and compared after it closes, so a write made at any point
      // during the case, including at close, would show up.
      const TFileBytes before = Files();
      TDataCursor cursor(database_);
      cursor.OpenCursor(kItems, {.exclusive = exclusive});
      const TRaised raised = RaisedBy([&] { refused.change(cursor); });
      EXPECT_EQ(raised.code, refused.code);
      EXPECT_NE(raised.message.find(refused.named), std::string::npos) << raised.message;
      // The cursor goes on working after the refusal.
      EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Alpha", "Beta"}));
      cursor.CloseCursor();
      EXPECT_TRUE(Files() == before);
    }
  }
  // A read-only open refuses both an insert and a delete with kErrAccessDenied.
  TDataCursor readOnly(database_);
  readOnly.OpenCursor(kItems, {.readOnly = true});
  EXPECT_EQ(EngineCodeOf([&] { InsertItem(readOnly, {.name = "Gamma"}); }), kErrAccessDenied);
  EXPECT_EQ(EngineCodeOf([&] { readOnly.DeleteRecord(); }), kErrAccessDenied);
}

TEST_F(RecordChangesTest, StringBoundsFollowTheTablesCollation) {
  // Against the minimum "B": "apple" sorts after it byte by byte, before it linguistically.
  CreateItems("Linguistic", 0x0409);
  // kItems uses locale 0 and accepts "apple"; Linguistic uses 0x0409 and refuses it with
  // kErrBelowMinimum. "Boston" sorts after "B" under both, so it passes in both tables.
  for (const auto& [table, appleCode] : {std::pair{kItems, std::uint16_t{0}}, std::pair{"Linguistic", kErrBelowMinimum}}) {
    SCOPED_TRACE(table);
    TDataCursor cursor(database_);
    cursor.OpenCursor(table);
    EXPECT_EQ(EngineCodeOf([&] { InsertItem(cursor, {.name = "a", .city = "apple"}); }), appleCode);
    EXPECT_EQ(EngineCodeOf([&] { InsertItem(cursor, {.name = "b", .city = "Boston"}); }), 0);
  }
}

// Records every trigger call with its kind, record number and the Name in its old and new images.
// The flag refuse makes the trigger throw.
TEST_F(RecordChangesTest, TriggersRunAroundEachChangeAndABeforeTriggerShapesOrStopsIt) {
  struct TSeen {
    TTriggerKind kind;
    std::int32_t recordNumber;
    std::string oldName;
    std::string newName;
  };
  std::vector<TSeen> seen;
  bool refuse = false;
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  // Any value that is not a string, such as a null Name, reads as "", which is how the missing
  // images appear in the expected table.
  const auto nameIn = [&](std::span<const std::uint8_t> record) {
    const TFieldValue value = cursor.Fields().GetField(kNameField, record);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string();
  };
  auto hooks = std::make_shared<TChangeHooks>();
  hooks->trigger = [&](const TTriggerCall& call) {
    seen.push_back({call.kind, call.recordNumber, nameIn(call.oldRecord), nameIn(call.newRecord)});
    // The throw comes before the city is set, so a refusing trigger never shapes the record.
    if (refuse) throw std::runtime_error("refused by the trigger");
    // What a before trigger writes is what the change writes.
    if (call.kind == TTriggerKind::tkBeforeInsert) call.cursor.Fields().SetField(kCityField, call.newRecord, std::string("Bremen"));
  };
  // The engine's handlers reach every cursor without handlers of its own.
  database_.Engine().SetChangeHooks(hooks);
  // Clears the engine's hooks when the test leaves, even when an assertion returns early. The
  // hooks capture this test's locals by reference, so they must not reach a later test.
  const struct TForget {
    TDataDirectory& directory;
    ~TForget() { directory.Engine().SetChangeHooks(nullptr); }
  } forget{database_};

  InsertItem(cursor, {.name = "Alpha", .count = 1});
  // Every trigger after the before-insert reports this slot as its record number; the
  // before-insert itself reports -1.
  const auto slot = static_cast<std::int32_t>(cursor.PhysicalRecord());
  EXPECT_EQ(CurrentItem(cursor)->city, "Bremen");
  Edit(cursor, [&](std::span<std::uint8_t> record) { cursor.Fields().SetField(kNameField, record, std::string("Alpha2")); });
  cursor.DeleteRecord();
  // Six calls: one before and one after for each of the three changes.
  ASSERT_EQ(seen.size(), 6u);
  const std::vector<std::tuple<TTriggerKind, std::int32_t, std::string, std::string>> expected = {
      {TTriggerKind::tkBeforeInsert, -1, "", "Alpha"},      {TTriggerKind::tkAfterInsert, slot, "", "Alpha"},
      {TTriggerKind::tkBeforeUpdate, slot, "Alpha", "Alpha2"}, {TTriggerKind::tkAfterUpdate, slot, "Alpha", "Alpha2"},
      {TTriggerKind::tkBeforeDelete, slot, "Alpha2", "Alpha2"}, {TTriggerKind::tkAfterDelete, slot, "Alpha2", ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::tie(seen[i].kind, seen[i].recordNumber, seen[i].oldName, seen[i].newName), expected[i]) << i;
  }

  // A failing before trigger stops the change before anything is written; without
  // triggers nothing is called.
  const TFileBytes before = Files();
  // The throw happens on the first call, the before-insert, so after the earlier delete the table
  // stays empty.
  refuse = true;
  EXPECT_THROW(InsertItem(cursor, {.name = "Beta"}), std::runtime_error);
  EXPECT_TRUE(Files() == before);
  EXPECT_EQ(cursor.RecordCount(), 0);
  // With triggers disabled on this cursor, the engine's hooks are not called at all and the same
  // insert succeeds.
  cursor.SetTriggersEnabled(false);
  seen.clear();
  InsertItem(cursor, {.name = "Beta"});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(cursor.RecordCount(), 1);
}

// The handler renames the failing record to Alpha followed by the number of handler calls so far,
// then answers with answer.
TEST_F(RecordChangesTest, TheErrorHandlerRetriesAbortsOrLetsTheErrorGo) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  InsertItem(cursor, {.name = "Alpha", .count = 1});
  InsertItem(cursor, {.name = "Beta", .count = 2});
  std::vector<TChangeErrorKind> kinds;
  int beforeInserts = 0;
  TDataAction answer = TDataAction::daRetry;
  auto hooks = std::make_shared<TChangeHooks>();
  // Counts before-insert calls, which shows how many times an insert was attempted.
  hooks->trigger = [&](const TTriggerCall& call) { beforeInserts += call.kind == TTriggerKind::tkBeforeInsert; };
  hooks->error = [&](const TChangeErrorCall& call) {
    kinds.push_back(call.kind);
    // The retry writes what the handler leaves in the record.
    call.cursor.Fields().SetField(kNameField, call.record, Numbered("Alpha", static_cast<long>(kinds.size())));
    return answer;
  };
  cursor.SetChangeHooks(hooks);

  // Alpha clashes, so the handler renames the record to Alpha1 and answers retry, and the second
  // attempt succeeds. The before-insert trigger runs once per attempt, so the count is 2.
  InsertItem(cursor, {.name = "Alpha"});
  EXPECT_EQ(beforeInserts, 2);
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Alpha", "Alpha1", "Beta"}));

  // Beta clashes and the handler renames the record to Alpha2, a free name. The abort still ends
  // the insert with EChangeAborted instead of retrying.
  answer = TDataAction::daAbort;
  EXPECT_THROW(InsertItem(cursor, {.name = "Beta"}), EChangeAborted);
  // With daFail the original error reaches the caller: the update onto Alpha raises
  // kErrDuplicateKey after the handler's third call.
  answer = TDataAction::daFail;
  ASSERT_TRUE(GoToName(cursor, "Beta"));
  EXPECT_EQ(EngineCodeOf([&] {
              Edit(cursor, [&](std::span<std::uint8_t> record) { cursor.Fields().SetField(kNameField, record, std::string("Alpha")); });
            }),
            kErrDuplicateKey);
  // The failed update leaves the edit open, so it is cancelled before the delete below.
  cursor.CancelEdit();
  // A copy that no longer matches the stored record cannot be deleted.
  std::vector<std::uint8_t> stale(cursor.RecordSize());
  ASSERT_EQ(cursor.GetCurrentRecord(stale), 0);
  SetRecordHash(stale, TMd5Digest{});
  // The refused delete also reaches the handler, as ekDelete. Answered with daFail, the refusal is
  // raised to the caller.
  EXPECT_EQ(EngineCodeOf([&] { cursor.DeleteRecord(stale); }), kErrRecordChanged);
  // There is one entry per handler call: the retried insert (whose retry succeeded), the aborted
  // insert, the failed update and the refused delete.
  EXPECT_EQ(kinds, (std::vector<TChangeErrorKind>{TChangeErrorKind::ekInsert, TChangeErrorKind::ekInsert,
                                                  TChangeErrorKind::ekUpdate, TChangeErrorKind::ekDelete}));
  // Of all these attempts, only Alpha1, from the retry, was added.
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Alpha", "Alpha1", "Beta"}));
}

TEST_F(RecordChangesTest, AutoIncrementValuesCountOnAndKeepExplicitOnes) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  const auto serialOf = [&](const std::string& name, std::optional<std::int32_t> serial) {
    return ItemOf(cursor, InsertItem(cursor, {.name = name, .serial = serial})).serial;
  };
  EXPECT_EQ(serialOf("a", std::nullopt), 1);
  EXPECT_EQ(serialOf("b", std::nullopt), 2);
  // An explicit 10 is kept and raises the table's counter to 10, so the next automatic value is
  // 11.
  EXPECT_EQ(serialOf("c", 10), 10);
  EXPECT_EQ(cursor.Table().Header().lastAutoIncValue, 10u);
  EXPECT_EQ(serialOf("d", std::nullopt), 11);
  // An explicit 5, below the counter, is kept and leaves the header at 11. LastAutoIncValue still
  // reports 5, so it gives this cursor's last inserted value rather than the table's counter.
  EXPECT_EQ(serialOf("e", 5), 5);
  EXPECT_EQ(cursor.Table().Header().lastAutoIncValue, 11u);
  EXPECT_EQ(cursor.LastAutoIncValue(), 5);
  EXPECT_EQ(serialOf("f", std::nullopt), 12);
  EXPECT_EQ(cursor.LastAutoIncValue(), 12);

  // An update leaves the value and the table's counter alone.
  ASSERT_TRUE(GoToName(cursor, "d"));
  Edit(cursor, [&](std::span<std::uint8_t> record) { SetCount(cursor, record, 7); });
  EXPECT_EQ(CurrentItem(cursor)->serial, 11);
  EXPECT_EQ(cursor.Table().Header().lastAutoIncValue, 12u);

  // After 2147483647 comes 1, and the counter goes on from there.
  CreateItems("Wrapping", 0, 2147483646);
  TDataCursor wrapping(database_);
  wrapping.OpenCursor("Wrapping");
  for (const std::int32_t serial : {2147483647, 1, 2}) {
    EXPECT_EQ(ItemOf(wrapping, InsertItem(wrapping, {.name = Numbered("w", serial)})).serial, serial);
  }
}

TEST_F(RecordChangesTest, DeletingTheOnlyRecordLeavesNoneAndTheNextInsertTakesItsSlot) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems, {.naturalOrder = true});
  InsertItem(cursor, {.name = "Alpha"});
  const std::uint32_t slot = cursor.PhysicalRecord();
  cursor.DeleteRecord();
  EXPECT_EQ(cursor.RecordCount(), 0);
  // After the delete the empty table has the cursor at both its start and its end.
  EXPECT_TRUE(cursor.Bof() && cursor.Eof());
  EXPECT_EQ(cursor.Table().Header().recordCount, 0u);
  // The freed slot heads the free list. The next insert reuses it instead of extending the data
  // file, which leaves firstFreeSlot at 0 and a single slot.
  EXPECT_EQ(cursor.Table().Header().firstFreeSlot, slot);
  InsertItem(cursor, {.name = "Beta"});
  EXPECT_EQ(cursor.PhysicalRecord(), slot);
  EXPECT_EQ(cursor.Table().Header().firstFreeSlot, 0u);
  EXPECT_EQ(cursor.Table().DataFile().SlotCount(), 1u);
  EXPECT_EQ(Names(cursor), std::vector<std::string>{"Beta"});
}

TEST_P(RecordChangesUseTest, AChangeFailingHalfwayLeavesNoTraceAndKeepsEarlierChanges) {
  TDataCursor cursor(database_);
  Open(cursor, GetParam());
  InsertItem(cursor, {.name = "Alpha", .serial = 1});
  InsertItem(cursor, {.name = "Beta", .serial = 2});
  const TFileBytes before = Files();
  // Without the unique check the primary index takes the key before "Serial" refuses it.
  EXPECT_EQ(EngineCodeOf([&] { InsertItem(cursor, {.name = "Gamma", .serial = 1}, {.skipUniqueCheck = true}); }),
            kErrDuplicateKey);
  // Only shared use writes each change at once, so only there do the file bytes show that the
  // refused insert left nothing.
  if (GetParam() == TUse::uShared) {
    EXPECT_TRUE(Files() == before);
  }
  // Whatever the use, the Primary entry the insert had already taken is gone: there are no index
  // problems and the count is still 2.
  EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
  EXPECT_EQ(cursor.Table().Header().recordCount, 2u);
  // A later change still succeeds. Delta gets serial 3 from the counter, which is why Serial lists
  // the three records in the same order as Primary.
  InsertItem(cursor, {.name = "Delta"});
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
  Close(cursor);

  // The same cursor object opens again after Close; reading from the files shows the undone entry
  // was never committed.
  cursor.OpenCursor(kItems);
  EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
  cursor.SetIndexByName("Serial");
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
}

TEST_F(RecordChangesTest, BlobsArePostedWithTheirRecordAndFreedWithIt) {
  const std::string longNotes(300, 'n');
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  InsertItem(cursor, {.name = "Alpha", .notes = longNotes});
  EXPECT_EQ(CurrentItem(cursor)->notes, longNotes);

  // Changing another field keeps the value; a cancelled edit drops the image's changes.
  Edit(cursor, [&](std::span<std::uint8_t> record) { SetCount(cursor, record, 3); });
  EXPECT_EQ(CurrentItem(cursor)->notes, longNotes);
  // Truncating to zero through an image opened on the locked copy, then cancelling, must leave the
  // stored value whole.
  std::vector<std::uint8_t> record = BeginEdit(cursor);
  const TOpenedBlob notes = cursor.OpenBlob(kNotesField, record, TBlobOpenMode::bomReadWrite);
  cursor.TruncateBlob(notes.handle, 0);
  cursor.CancelEdit();
  EXPECT_EQ(CurrentItem(cursor)->notes, longNotes);

  // Written shorter through an image, then made null: the chain's blocks are freed and
  // taken again by the next value, so the BLOB file does not grow.
  Edit(cursor, [&](std::span<std::uint8_t> edited) {
    const TOpenedBlob shorter = cursor.OpenBlob(kNotesField, edited, TBlobOpenMode::bomReadWrite);
    cursor.TruncateBlob(shorter.handle, 10);
  });
  EXPECT_EQ(CurrentItem(cursor)->notes, longNotes.substr(0, 10));
  Edit(cursor, [&](std::span<std::uint8_t> edited) { cursor.Fields().SetField(kNotesField, edited, TBlobRef{}); });
  EXPECT_EQ(CurrentItem(cursor)->notes, "");
  // Measured once the value is null. Beta's 300 bytes, and Gamma's after Beta's delete, reuse the
  // freed blocks, so the file size never changes.
  const std::uintmax_t blobFileSize = SizeOnDisk("Items.blb");
  InsertItem(cursor, {.name = "Beta", .notes = longNotes});
  EXPECT_EQ(SizeOnDisk("Items.blb"), blobFileSize);
  ASSERT_TRUE(GoToName(cursor, "Beta"));
  cursor.DeleteRecord();
  InsertItem(cursor, {.name = "Gamma", .notes = longNotes});
  EXPECT_EQ(SizeOnDisk("Items.blb"), blobFileSize);
  EXPECT_EQ(CurrentItem(cursor)->notes, longNotes);

  // A refused insert keeps the record's open images for the next attempt.
  std::vector<std::uint8_t> retried(cursor.RecordSize());
  // The duplicate Alpha is refused, but the buffer's notes value stays usable. Renamed to Omega,
  // the same buffer inserts and stores "kept".
  FillRecord(cursor, retried, {.name = "Alpha", .notes = "kept"});
  EXPECT_EQ(EngineCodeOf([&] { cursor.InsertRecord(retried); }), kErrDuplicateKey);
  cursor.Fields().SetField(kNameField, retried, std::string("Omega"));
  cursor.InsertRecord(retried);
  EXPECT_EQ(CurrentItem(cursor)->notes, "kept");

  // A new record cannot take over another record's stored value.
  std::vector<std::uint8_t> copy(cursor.RecordSize());
  // The copy still refers to Omega's stored notes, so inserting it under a new name is refused
  // with kErrInvalidBlobOffset rather than sharing those blocks.
  ASSERT_EQ(cursor.GetCurrentRecord(copy), 0);
  cursor.Fields().SetField(kNameField, copy, std::string("Delta"));
  EXPECT_EQ(EngineCodeOf([&] { cursor.InsertRecord(copy); }), kErrInvalidBlobOffset);
}

TEST_F(RecordChangesTest, NewRecordsTakeTheDefaultsOfTheirFields) {
  TTableDefinition definition;
  definition.parameters.indexPageSize = 1024;
  definition.parameters.blobBlockSize = 512;
  definition.parameters.fields = {
      TFieldDescriptor{.number = 1, .name = "Text", .type = kTypeString, .declaredSize = 10, .defaultValue = "abc"},
      TFieldDescriptor{.number = 2, .name = "Guid", .type = kTypeString, .subtype = kSubtypeGuid, .declaredSize = 38,
                       .defaultValue = "CURRENT_GUID"},
      TFieldDescriptor{.number = 3, .name = "Flag", .type = kTypeBoolean, .defaultValue = "true"},
      TFieldDescriptor{.number = 4, .name = "Small", .type = kTypeSmallInt, .defaultValue = "-5"},
      TFieldDescriptor{.number = 5, .name = "Large", .type = kTypeLargeInt, .defaultValue = "+9000000000"},
      TFieldDescriptor{.number = 6, .name = "Ratio", .type = kTypeFloat, .defaultValue = "2.5"},
      TFieldDescriptor{.number = 7, .name = "Price", .type = kTypeBcd, .scale = 2, .defaultValue = "1.235"},
      TFieldDescriptor{.number = 8, .name = "Day", .type = kTypeDate, .defaultValue = "2024-02-29"},
      TFieldDescriptor{.number = 9, .name = "Today", .type = kTypeDate, .defaultValue = "CURRENT_DATE"},
      TFieldDescriptor{.number = 10, .name = "Noon", .type = kTypeTime, .defaultValue = "12:00"},
      TFieldDescriptor{.number = 11, .name = "Now", .type = kTypeTimestamp, .defaultValue = "CURRENT_TIMESTAMP"},
      TFieldDescriptor{.number = 12, .name = "Midnight", .type = kTypeTimestamp, .defaultValue = "CURRENT_DATE"},
      TFieldDescriptor{.number = 13, .name = "Plain", .type = kTypeInteger},
  };
  database_.CloseTable(database_.CreateTable("Defaults", definition));
  TDataCursor cursor(database_);
  cursor.OpenCursor("Defaults");
  // Filled with 0xAA so that no field can read as its default by chance. Plain, which has no
  // default, must come back null.
  std::vector<std::uint8_t> record(cursor.RecordSize(), 0xAA);
  cursor.InitNewRecord(record);
  const TRecordFields& fields = cursor.Fields();
  const auto value = [&](std::uint16_t field) { return fields.GetField(field, record); };
  EXPECT_EQ(value(1), TFieldValue(std::string("abc")));
  EXPECT_EQ(value(3), TFieldValue(true));
  EXPECT_EQ(value(4), TFieldValue(std::int64_t{-5}));
  // The leading plus sign is accepted, and the value, 9000000000, is larger than 32 bits can hold.
  EXPECT_EQ(value(5), TFieldValue(std::int64_t{9000000000}));
  EXPECT_EQ(value(6), TFieldValue(2.5));
  EXPECT_EQ(value(7), TFieldValue(TBcdValue{12400}));
  EXPECT_EQ(value(8), TFieldValue(TDateValue{*ParseDateText("2024-02-29")}));
  // 12:00 is 12 × 3600 × 1000 = 43200000 milliseconds after midnight.
  EXPECT_EQ(value(10), TFieldValue(TTimeValue{12 * 3600 * 1000}));
  EXPECT_TRUE(IsNullValue(value(13)));

  const std::string guid = std::get<std::string>(value(2));
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid.back(), '}');
  // In the 38-character form, '{' is at 0 and then come groups of 8, 4, 4, 4 and 12 hex digits.
  // That puts the dashes at 9, 14, 19 and 24 and the '}' at 37.
  for (const std::size_t dash : {9u, 14u, 19u, 24u}) EXPECT_EQ(guid[dash], '-');
  std::vector<std::uint8_t> other(cursor.RecordSize());
  cursor.InitNewRecord(other);
  // A second new record gets a different GUID, so CURRENT_GUID is evaluated for each record.
  EXPECT_NE(std::get<std::string>(fields.GetField(2, other)), guid);

  // The current moment, read while the record was made (a day may have begun meanwhile).
  const std::int32_t today = std::get<TDateValue>(value(9)).dayNumber;
  const double now = std::get<TTimestampValue>(value(11)).milliseconds;
  const double midnight = std::get<TTimestampValue>(value(12)).milliseconds;
  // CURRENT_DATE in a timestamp field gives midnight, which must equal Today's day number times
  // kMillisecondsPerDay. Now must then fall within that day.
  EXPECT_EQ(midnight, static_cast<double>(today) * kMillisecondsPerDay);
  EXPECT_GE(now, midnight);
  EXPECT_LT(now, midnight + kMillisecondsPerDay);
  // CurrentLocalDateTime counts days from another epoch. Adding kDateTimeEpochDayNumber moves it
  // onto the engine's day numbers before scaling to milliseconds, and a slack of one minute covers
  // the time in between.
  const double clock = (CurrentLocalDateTime() + (kDateTimeEpochDayNumber)) * kMillisecondsPerDay;
  EXPECT_NEAR(now, clock, 60'000);
}

TEST_F(RecordChangesTest, TheCursorFollowsItsChanges) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  for (const char* name : {"B", "D", "F"}) InsertItem(cursor, {.name = name});
  InsertItem(cursor, {.name = "A"});
  EXPECT_EQ(CurrentItem(cursor)->name, "A");
  // With reposition false, the cursor stays on A although E was inserted.
  InsertItem(cursor, {.name = "E"}, {.reposition = false});
  EXPECT_EQ(CurrentItem(cursor)->name, "A");

  // An update follows its record, or stays at the old place on its successor.
  Edit(cursor, [&](std::span<std::uint8_t> record) { cursor.Fields().SetField(kNameField, record, std::string("C")); });
  EXPECT_EQ(CurrentItem(cursor)->name, "C");
  // Renaming C to G without repositioning leaves the cursor at C's old place, now held by its
  // successor D. Prior then reaches B.
  Edit(cursor, [&](std::span<std::uint8_t> record) { cursor.Fields().SetField(kNameField, record, std::string("G")); },
       {.reposition = false});
  EXPECT_EQ(CurrentItem(cursor)->name, "D");
  EXPECT_EQ(cursor.Prior(), 0);
  EXPECT_EQ(CurrentItem(cursor)->name, "B");

  // A delete moves on to the record that followed.
  cursor.Next();
  cursor.DeleteRecord();
  EXPECT_EQ(CurrentItem(cursor)->name, "E");
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"B", "E", "F", "G"}));
}

TEST_F(RecordChangesTest, ATableWithAFullTextIndexRefusesChangesUntilItCanBeMaintained) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems, {.exclusive = true});
  InsertItem(cursor, {.name = "Alpha"});
  TIndexDescriptor words = DefaultTextIndexDescriptor();
  words.fieldCount = 1;
  words.fieldNumbers[0] = kNameField;
  std::array<std::uint8_t, kIndexDescriptorSize> textIndex{};
  EncodeIndexDescriptor(words, textIndex);
  // The text index descriptor is written straight into the index file after Alpha exists. The next
  // insert throws std::runtime_error, and neither the data nor the other indexes change.
  cursor.Table().IndexFile().SetTextIndexDescriptorBytes(textIndex);
  EXPECT_THROW(InsertItem(cursor, {.name = "Beta"}), std::runtime_error);
  EXPECT_EQ(Names(cursor), std::vector<std::string>{"Alpha"});
  EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
}

TEST_F(RecordChangesTest, ClosingTheDirectoryClosesItsCursorsFirst) {
  // A separate session and directory on the same files, so closing that directory can be seen
  // apart from the fixture's database_.
  TDataSession& session = NewSession();
  TDataDirectory& directory = OpenDirectory(session);
  auto cursor = std::make_unique<TDataCursor>(directory);
  cursor->OpenCursor(kItems);
  InsertItem(*cursor, {.name = "Alpha"});
  std::vector<std::uint8_t> record = BeginEdit(*cursor);
  // The cursor, which is still editing, is the directory's single client.
  EXPECT_EQ(directory.ClientCount(), 1u);
  // CloseDatabase closes the editing cursor itself and still succeeds; the cursor then reports
  // that it is not open.
  ASSERT_TRUE(session.CloseDatabase(directory));
  EXPECT_FALSE(cursor->IsOpen());
  cursor.reset();
  // The edit's record lock went with the directory's table.
  TDataCursor other(database_);
  other.OpenCursor(kItems);
  // A locking read through the fixture's directory returns 0, so the lock BeginEdit took is no
  // longer held. The buffer is empty, so only the lock request matters.
  EXPECT_EQ(other.GetCurrentRecord({}, true), 0);
}

}  // namespace
}  // namespace kura::change_test
