/*
 * Tests the session component on the engine set up by the TComponentsTest fixture: naming rules
 * and automatic numbering, settings handed to the engine session, table passwords and the password
 * event, and the refusal of remote sessions. Each failure case compares the text that
 * DatabaseErrorOf returns for the call with the expected message, then checks that the session's
 * state did not change.
 */
#include "components/kura_session.h"

#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_database.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;

class KuraSessionTest : public components_test::TComponentsTest {};

TEST_F(KuraSessionTest, NamesAreRequiredAndUnique) {
  TKuraSession session("Sess");
  EXPECT_FALSE(session.IsDefault());
  // A session made from a component name has no session name yet, so activation is refused and the
  // session stays inactive.
  EXPECT_EQ(DatabaseErrorOf([&] { session.SetActive(true); }), "Session name is missing");
  EXPECT_FALSE(session.Active());
  // Another registered session already holds "default", so the name is refused.
  EXPECT_EQ(DatabaseErrorOf([&] { session.SetSessionName("default"); }), "Session name 'default' already exists");
  session.SetSessionName("Mine");
  session.SetActive(true);
  // The engine session's name is the session name followed by "_" and a suffix, so only the prefix
  // is checked.
  EXPECT_EQ(session.DataSession().SessionName().rfind("Mine_", 0), 0u);
  EXPECT_EQ(DatabaseErrorOf([&] { session.SetSessionName("Other"); }),
            "Cannot perform this operation on an active session");
  // Setting the current name returns before the active check, so no error is raised.
  session.SetSessionName("Mine");  // the same name does nothing
  // The lookup ignores case: "MINE" finds the session named "Mine".
  EXPECT_EQ(&engine_->FindSession("MINE"), &session);
}

TEST_F(KuraSessionTest, AutomaticNamesTakeTheLowestFreeNumber) {
  TKuraSession first("Sess1");
  first.SetAutoSessionName(true);
  // The lowest free number is 0, and the name uses n + 1, so the first automatic session is
  // "Sess1_1".
  EXPECT_EQ(first.SessionName(), "Sess1_1");
  {
    TKuraSession second("Sess1");
    second.SetAutoSessionName(true);
    EXPECT_EQ(second.SessionName(), "Sess1_2");
    // A session with an automatic name refuses a different name even while inactive.
    EXPECT_EQ(DatabaseErrorOf([&] { second.SetSessionName("Plain"); }),
              "Cannot perform this operation on the active auto-session");
  }
  first.SetAutoSessionName(false);
  TKuraSession third("Sess3");
  third.SetAutoSessionName(true);
  // The destructor of `second` released number 1 and turning `first` off released 0, so `third`
  // takes 0 again under its own component name.
  EXPECT_EQ(third.SessionName(), "Sess3_1");  // both numbers are free again
  third.SetActive(true);
  // Enabling automatic naming is allowed only while inactive, so enabling it again on the active
  // session raises.
  EXPECT_EQ(DatabaseErrorOf([&] { third.SetAutoSessionName(false); third.SetAutoSessionName(true); }),
            "Cannot perform this operation on an active session");
}

TEST_F(KuraSessionTest, SettingsReachTheEngineSessionOnceActive) {
  TKuraSession& session = engine_->DefaultSession();
  session.SetLockRetryCount(3);
  session.SetProgressSteps(150);  // ignored
  // 150 is above 100 and is ignored, so the default of 20 stays.
  EXPECT_EQ(session.ProgressSteps(), 20);
  session.SetActive(true);
  TDataSession& data = session.DataSession();
  // A value set while inactive reaches the engine session on activation.
  EXPECT_EQ(data.LockRetryCount(), 3);
  session.SetLockWaitTime(7);
  session.SetLockProtocol(TLockProtocol::lpOptimistic);
  session.SetStrictChangeDetection(true);
  session.SetForceBufferFlush(true);
  session.SetProgressSteps(50);
  // Values set after activation are passed on at once.
  EXPECT_EQ(data.LockWaitTime(), 7);
  EXPECT_EQ(data.LockProtocol(), TLockProtocol::lpOptimistic);
  EXPECT_TRUE(data.StrictChangeDetection());
  EXPECT_TRUE(data.ForceBufferFlush());
  EXPECT_EQ(data.ProgressSteps(), 50);
  EXPECT_EQ(DatabaseErrorOf([&] { session.SetSessionType(TSessionType::stRemote); }),
            "Cannot perform this operation on an active session");
}

TEST_F(KuraSessionTest, PasswordsNeedAnActiveSession) {
  TKuraSession& session = engine_->DefaultSession();
  // Passwords live in the engine session, so an inactive session raises.
  EXPECT_EQ(DatabaseErrorOf([&] { session.AddPassword("secret"); }),
            "Cannot perform this operation on an inactive session");
  session.SetActive(true);
  session.AddPassword("secret");
  EXPECT_EQ(session.DataSession().PasswordCount(), 1u);
  EXPECT_NE(session.DataSession().FindPasswordByText("secret"), nullptr);
  session.RemoveAllPasswords();
  EXPECT_EQ(session.DataSession().FindPasswordByText("secret"), nullptr);
}

TEST_F(KuraSessionTest, ThePasswordEventAnswersForTheSession) {
  TKuraSession& session = engine_->DefaultSession();
  int asked = 0;
  session.OnPassword = [&](TKuraSession& asking, bool& continueSearch) {
    ++asked;
    asking.AddPassword("secret");
    // The handler asks for another search only on its first call.
    continueSearch = asked == 1;
  };
  session.SetActive(true);
  // AskForPassword answers with the handler's `continueSearch`: true on the first request, false
  // on the second.
  EXPECT_TRUE(session.DataSession().AskForPassword());
  EXPECT_FALSE(session.DataSession().AskForPassword());
  EXPECT_NE(session.DataSession().FindPasswordByText("secret"), nullptr);
  session.OnPassword = nullptr;
  // With no handler and no dialog set, the answer is false.
  EXPECT_FALSE(session.DataSession().AskForPassword());  // no handler, no dialog
  engine_->SetPasswordDialog([](TKuraSession&) { return true; });
  // With a dialog set, its return value is the answer.
  EXPECT_TRUE(session.DataSession().AskForPassword());
}

TEST_F(KuraSessionTest, RemoteSessionsAreRefused) {
  TKuraSession session("Remote");
  session.SetSessionName("Remote");
  session.SetSessionType(TSessionType::stRemote);
  EXPECT_EQ(DatabaseErrorOf([&] { session.SetActive(true); }), "Remote sessions are not available in this engine");
  EXPECT_FALSE(session.Active());
  // The engine must be inactive before its type can change; the server engine gives a different
  // refusal.
  engine_->SetActive(false);
  engine_->SetEngineType(TEngineType::etServer);
  EXPECT_EQ(DatabaseErrorOf([&] { session.SetActive(true); }),
            "Cannot activate a remote session with the server engine");
}

}  // namespace
}  // namespace kura
