/*
 * Tests TDataSession through sessions that a TDataEngine creates and owns. They cover its default
 * settings, how setters reach the lock settings, range and path normalization, truncation of the
 * name, and the password list with its exact-text and check-value lookups. They also cover the
 * password event's retry loop and the handle check after destruction.
 */
#include "engine/storage/tables/data_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/storage/files/file_paths.h"
#include "engine/storage/formats/table_cipher.h"
#include "engine/storage/tables/data_engine.h"

namespace kura {
namespace {

// engine_ is declared before session_, so the engine exists when the session reference is bound
// during member initialization. Each test gets a fresh engine and session.
class DataSessionTest : public ::testing::Test {
 protected:
  TDataEngine engine_;
  TDataSession& session_ = *engine_.CreateSession("Default_1");
};

TEST_F(DataSessionTest, StartsWithTheDefaultSettings) {
  EXPECT_EQ(session_.SessionName(), "Default_1");
  EXPECT_FALSE(session_.Remote());
  EXPECT_EQ(session_.ProgressSteps(), 20);
  EXPECT_FALSE(session_.ForceBufferFlush());
  EXPECT_FALSE(session_.StrictChangeDetection());
  EXPECT_EQ(session_.LockRetryCount(), 15);
  EXPECT_EQ(session_.LockWaitTime(), 100);
  EXPECT_EQ(session_.LockProtocol(), TLockProtocol::lpPessimistic);
  EXPECT_EQ(session_.PrivateDir(), TemporaryDirectory());
  EXPECT_EQ(session_.LastAutoIncValue(), 0);
  EXPECT_EQ(session_.PasswordCount(), 0u);
  EXPECT_EQ(session_.Databases().Count(), 0u);
}

TEST_F(DataSessionTest, SettingsReachTheLockSettings) {
  session_.SetLockRetryCount(3);
  session_.SetLockWaitTime(7);
  session_.SetStrictChangeDetection(true);
  const TSessionLockSettings settings = session_.LockSettings();
  EXPECT_EQ(settings.lock.retryCount, 3u);
  EXPECT_EQ(settings.lock.waitTime, 7u);
  EXPECT_TRUE(settings.strictChangeDetection);
}

// 100 is accepted and 101 is rejected, so the value set first stays in place.
TEST_F(DataSessionTest, ProgressStepsAbove100AreIgnored) {
  session_.SetProgressSteps(100);
  session_.SetProgressSteps(101);
  EXPECT_EQ(session_.ProgressSteps(), 100);
}

TEST_F(DataSessionTest, PrivateDirIsADirectoryPath) {
  // Backslashes become slashes and a trailing separator is added. An empty path falls back to
  // TemporaryDirectory().
  session_.SetPrivateDir("work\\temp");
  EXPECT_EQ(session_.PrivateDir(), "work/temp/");
  session_.SetPrivateDir("/var/tmp/");
  EXPECT_EQ(session_.PrivateDir(), "/var/tmp/");
  session_.SetPrivateDir("");
  EXPECT_EQ(session_.PrivateDir(), TemporaryDirectory());
}

TEST_F(DataSessionTest, TheNameIsAShortString) {
  // A 300-character name is cut to its first 255 characters.
  TDataSession* session = engine_.CreateSession(std::string(300, 'S'));
  EXPECT_EQ(session->SessionName(), std::string(255, 'S'));
}

TEST_F(DataSessionTest, PasswordsAreAddedFoundExactlyAndRemoved) {
  // The repeated text and the empty text are not added, so these four calls leave two entries.
  session_.AddPassword("Secret");
  session_.AddPassword("Secret");
  session_.AddPassword("");
  session_.AddPassword("Other");
  EXPECT_EQ(session_.PasswordCount(), 2u);
  const TDataPassword* secret = session_.FindPasswordByText("Secret");
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->Digest(), Md5("Secret"));
  // Lookup is by exact text: a change of case or a trailing space finds nothing.
  EXPECT_EQ(session_.FindPasswordByText("secret"), nullptr);
  EXPECT_EQ(session_.FindPasswordByText("Secret "), nullptr);

  session_.RemovePassword("secret");  // not held: nothing happens
  EXPECT_EQ(session_.PasswordCount(), 2u);
  session_.RemovePassword("Secret");
  EXPECT_EQ(session_.FindPasswordByText("Secret"), nullptr);
  EXPECT_EQ(session_.PasswordCount(), 1u);
  // Added again, the removed object comes back with its cipher context.
  session_.AddPassword("Secret");
  // Pointer equality shows that the very object found before is returned, not a new one.
  EXPECT_EQ(session_.FindPasswordByText("Secret"), secret);

  session_.RemoveAllPasswords();
  EXPECT_EQ(session_.PasswordCount(), 0u);
  EXPECT_EQ(session_.FindPasswordByText("Other"), nullptr);
}

TEST_F(DataSessionTest, TheCheckValueOfATableFindsItsPassword) {
  // The check value comes from a cipher built on the same text. Lookup matches it against each
  // held password's check value.
  const TMd5Digest checkValue = TTableCipher("Secret").PasswordCheckValue();
  session_.AddPassword("Other");
  EXPECT_EQ(session_.FindPasswordByCheckValue(checkValue), nullptr);
  session_.AddPassword("Secret");
  TDataPassword* password = session_.FindPasswordByCheckValue(checkValue);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->Text(), "Secret");
  EXPECT_EQ(password->CheckValue(), checkValue);
}

TEST_F(DataSessionTest, ThePasswordEventIsAskedWhenNoPasswordFits) {
  const TMd5Digest checkValue = TTableCipher("Secret").PasswordCheckValue();
  EXPECT_EQ(session_.FindOrAskPassword(checkValue), nullptr);  // no event: no

  // The event's answers, in order: a wrong password with "try again", then the right one.
  const std::string answers[] = {"Wrong", "Secret"};
  // asked counts the event's calls and indexes the answers. Returning true makes the session
  // search again, so the wrong first answer leads to a second call.
  int asked = 0;
  session_.SetPasswordEvent([&](TDataSession& session) {
    EXPECT_EQ(&session, &session_);
    session.AddPassword(answers[asked++]);
    return true;
  });
  TDataPassword* password = session_.FindOrAskPassword(checkValue);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->Text(), "Secret");
  EXPECT_EQ(asked, 2);

  // Returning false ends the asking after one call, and the lookup then yields null.
  session_.SetPasswordEvent([&](TDataSession&) {
    ++asked;
    return false;
  });
  EXPECT_EQ(session_.FindOrAskPassword(TTableCipher("Unknown").PasswordCheckValue()), nullptr);
  EXPECT_EQ(asked, 3);
}

TEST(DataSessionHandleTest, ADestroyedSessionIsNoValidHandle) {
  TDataEngine engine;
  // The storage outlives the object, so the stale handle can be inspected safely.
  alignas(TDataSession) std::byte storage[sizeof(TDataSession)];
  // Placement new into local storage keeps the memory addressable after the destructor runs, so
  // IsValid can still read the pointer.
  auto* session = new (storage) TDataSession(engine, "Default_1");
  ASSERT_TRUE(TSafeObject::IsValid(session));
  session->~TDataSession();
  EXPECT_FALSE(TSafeObject::IsValid(session));
}

}  // namespace
}  // namespace kura
