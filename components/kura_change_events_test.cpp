/*
 * Tests the trigger and error events on the People table. A before-insert trigger writes a field
 * or stops the insert, and an after-update trigger sees the new value. An insert-error handler
 * first retries a refused insert and then aborts one.
 */
#include "components/kura_change_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "components/components_test_support.h"
#include "components/kura_database.h"
#include "components/kura_record.h"
#include "components/kura_session.h"
#include "engine/common/kura_engine_error.h"

namespace kura {
namespace {

using ::testing::ElementsAre;

class KuraChangeEventsTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    CreatePeople();
    Point(table_);
    table_.Open();
  }

  void AddPerson(const std::string& name, std::int64_t age) {
    table_.Append();
    table_.FieldByName("Name").SetAsString(name);
    table_.FieldByName("Age").SetAsInteger(age);
    table_.Post();
  }

  TKuraTable table_;
};

TEST_F(KuraChangeEventsTest, BeforeTriggersChangeOrStopTheChangeAfterTriggersSeeIt) {
  std::vector<std::string> seen;
  engine_->BeforeInsertTrigger = [&](TKuraEngine& sender, TKuraSession& session, TKuraDatabase& database,
                                     const std::string& table, TKuraRecord& record) {
    // The handler receives the engine as sender, and the database wrapper is attached to the
    // test's directory.
    EXPECT_EQ(&sender, &*engine_);
    EXPECT_TRUE(session.Attached());
    EXPECT_TRUE(database.Attached());
    EXPECT_EQ(database.DirectoryName(), directory_.Path());
    seen.push_back("before insert " + table + " " + record.FieldByName("Name").AsString());
    // This is a plain std::exception, which the hook turns into engine error 11314 carrying the
    // table's name and the message.
    if (record.FieldByName("Age").AsInteger() < 0) throw std::runtime_error("no negative ages");
    record.FieldByName("City").SetAsString("Oslo");  // written with the record
  };
  engine_->AfterUpdateTrigger = [&](TKuraEngine&, TKuraSession&, TKuraDatabase&, const std::string&,
                                    TKuraRecord& record) {
    seen.push_back("after update " + record.FieldByName("Age").AsString());
  };

  AddPerson("Ann", 30);
  EXPECT_EQ(table_.FieldByName("City").AsString(), "Oslo");
  try {
    AddPerson("Bob", -1);
    FAIL() << "the trigger let a negative age through";
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), 11314);
    EXPECT_THAT(error.what(), ::testing::HasSubstr("An error occurred during a trigger on the table 'People' - "
                                                   "no negative ages"));
  }
  // Cancel drops Bob's unposted record; only Ann was stored.
  table_.Cancel();
  EXPECT_EQ(table_.RecordCount(), 1);

  table_.First();
  table_.Edit();
  table_.FieldByName("Age").SetAsInteger(31);
  table_.Post();
  // Bob's before trigger ran even though his insert failed. The after-update handler sees the
  // posted age 31, and no after-insert handler is set.
  EXPECT_THAT(seen, ElementsAre("before insert People Ann", "before insert People Bob", "after update 31"));
}

TEST_F(KuraChangeEventsTest, ErrorEventsRetryOrAbortAFailedChange) {
  int refusals = 1;
  engine_->BeforeInsertTrigger = [&](TKuraEngine&, TKuraSession&, TKuraDatabase&, const std::string&, TKuraRecord&) {
    // refusals-- > 0 holds only on the first call, so the first attempt fails and the retry
    // passes.
    if (refusals-- > 0) throw std::runtime_error("not yet");
  };
  std::vector<std::string> errors;
  TDataAction answer = TDataAction::daRetry;
  engine_->OnInsertError = [&](TKuraEngine&, TKuraSession&, TKuraDatabase&, const std::string& table,
                               TKuraRecord& record, const std::exception& error, TDataAction& action) {
    errors.push_back(table + " " + record.FieldByName("Name").AsString() + ": " + error.what());
    // action starts as daFail. daRetry runs the insert again, which calls the before trigger
    // again.
    action = answer;
  };
  AddPerson("Ann", 30);  // refused once, then retried
  EXPECT_EQ(table_.RecordCount(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("People Ann: "));
  EXPECT_THAT(errors[0], ::testing::HasSubstr("not yet"));

  // An abort ends the post quietly; the record stays to be corrected or cancelled.
  refusals = 1;
  answer = TDataAction::daAbort;
  // daAbort shows up as platform::EAbort from Post.
  EXPECT_THROW(AddPerson("Bob", 40), platform::EAbort);
  EXPECT_EQ(table_.State(), platform::TDataSetState::dsInsert);
  table_.Cancel();
  EXPECT_EQ(table_.RecordCount(), 1);
}

}  // namespace
}  // namespace kura
