// Crashes: a helper process changing the shared "People" table (inserts, updates and
// deletes) is killed at random moments. Afterwards the table must verify sound, after
// repair where the kill cut a change in half, and hold every change the helper had
// reported done, and none it had not begun: each record as the last change before the kill
// left it or as the change in progress would have left it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/cursor/cursor_test_fixture.h"
#include "engine/cursor/table_verify.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura::cursor_test {
namespace {

using storage_test::THelperProcess;

constexpr int kChanges = 400;
constexpr int kRounds = 30;

class CrashProcessTest : public CursorTest {
 protected:
  TPeople ReadPeople() {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kPeople);
    TPeople people;
    for (const TPerson& person : Walk(cursor, true)) people[person.name] = person;
    cursor.CloseCursor();
    return people;
  }

  // Whether every person is as in `before` or as in `after`, which differ in one change.
  static bool Between(const TPeople& found, const TPeople& before, const TPeople& after) {
    const auto sameIn = [&](const TPeople& state, const std::string& name) {
      const auto expected = state.find(name);
      const auto actual = found.find(name);
      if (expected == state.end() || actual == found.end()) return expected == state.end() && actual == found.end();
      return expected->second == actual->second;
    };
    for (const TPeople* state : {&found, &before, &after}) {
      for (const auto& [name, person] : *state) {
        if (!sameIn(before, name) && !sameIn(after, name)) return false;
      }
    }
    return true;
  }
};

TEST_F(CrashProcessTest, AWriterKilledAtRandomLosesNoChangeItReportedDone) {
  std::mt19937 random(20261213);
  int repaired = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<TChurnChange> script = ChurnScript(static_cast<std::uint32_t>(round), kChanges);
    const int killAfter = static_cast<int>(random() % (kChanges - 20)) + 10;
    int reported = 0;
    {
      THelperProcess helper(KURA_TEST_HELPER);
      ASSERT_EQ(helper.Ask("retries 1 3"), "ok");
      ASSERT_EQ(helper.Ask("open " + directory_.Path()), "ok");
      helper.Send("churn " + std::to_string(round) + " " + std::to_string(kChanges));
      while (reported < killAfter) {
        const std::string line = helper.ReadLine();
        ASSERT_EQ(line, "done " + std::to_string(reported + 1));
        ++reported;
      }
      // A moment later, somewhere in the changes that follow.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      helper.Kill();
    }
    if (VerifyTable(database_, kPeople) != 0) {
      ++repaired;
      RepairTable(database_, kPeople);
      ASSERT_EQ(VerifyTable(database_, kPeople), 0U);
    }
    // The helper may have finished a few more changes after its last report.
    const TPeople found = ReadPeople();
    TPeople before;
    bool matched = false;
    for (int done = 0; done < kChanges && !matched; ++done) {
      TPeople after = before;
      ApplyChurn(after, script[static_cast<std::size_t>(done)]);
      matched = done >= reported && Between(found, before, after);
      before = std::move(after);
    }
    EXPECT_TRUE(matched || found == before) << found.size() << " people after " << reported << " reported changes";
    TDataCursor cursor(database_);
    cursor.DeleteTable(kPeople);
    database_.CloseTable(database_.CreateTable(kPeople, PeopleDefinition()));
  }
  RecordProperty("repaired", repaired);
}

}  // namespace
}  // namespace kura::cursor_test
