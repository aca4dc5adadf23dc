/*
 * Checks the engine component through TKuraEngineRef. It covers each property's starting value and
 * what is stored after a set, the rule that an active engine refuses only changed values, the
 * single engine of the process with its default session, and how stopping and the last reference
 * end it. Each test holds its own reference, so an engine made in one test is freed when that test
 * ends, and the next starts from default settings.
 */
#include "components/kura_engine.h"

#include <functional>

#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_session.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;

// One property: its initial value, a value to set and what is then stored.
struct TPropertyCase {
  // Used only to label a failing expectation.
  std::string name;
  // Renders the value as text, so properties of different types fit in one table.
  std::function<std::string(TKuraEngine&)> get;
  std::function<void(TKuraEngine&)> set;
  std::string initial;
  // Equal to `initial` when the set leaves the value as it was, because it is already current or
  // ignored; the active-engine test relies on that.
  std::string afterSet;
};

// Strings pass through unchanged; anything else goes through std::to_string. That gives "0"/"1"
// for bool, and a uint8_t is promoted to int, so it prints as a number rather than a character.
template <typename T>
std::string Text(const T& value) {
  if constexpr (std::is_convertible_v<T, std::string>) {
    return value;
  } else {
    return std::to_string(value);
  }
}

// #Property gives the case its name, and Set##Property pastes the setter name, so one macro line
// yields the getter and setter lambdas for a property.
#define KURA_PROPERTY(Property, value, initial, afterSet)                                           \
  TPropertyCase {                                                                                  \
    #Property, [](TKuraEngine& e) { return Text(e.Property()); },                                  \
        [](TKuraEngine& e) { e.Set##Property(value); }, initial, afterSet                          \
  }

// The buffer cases show the minimums. MaxTableDataBufferSize 100 becomes 8192, count 1 becomes 16,
// index size 1000 becomes 32768, index count 0 becomes 8, and blob size -5 becomes 8192. Blob
// count 40 is kept because it is above its minimum of 32. Extensions without a dot gain one ("ix"
// becomes ".ix"), and threshold 150 is ignored.
std::vector<TPropertyCase> PropertyCases() {
  return {
      KURA_PROPERTY(EngineSignature, "OTHER_SIG", "KWQZRX_SIG", "OTHER_SIG"),
      KURA_PROPERTY(LargeFileSupport, true, "0", "1"),
      KURA_PROPERTY(FilterRecordCounts, false, "1", "0"),
      KURA_PROPERTY(LockFileName, "other.lck", "kura.lck", "other.lck"),
      KURA_PROPERTY(MaxTableDataBufferSize, 100, "32768", "8192"),
      KURA_PROPERTY(MaxTableDataBufferCount, 1, "8192", "16"),
      KURA_PROPERTY(MaxTableIndexBufferSize, 1000, "65536", "32768"),
      KURA_PROPERTY(MaxTableIndexBufferCount, 0, "8192", "8"),
      KURA_PROPERTY(MaxTableBlobBufferSize, -5, "32768", "8192"),
      KURA_PROPERTY(MaxTableBlobBufferCount, 40, "8192", "40"),
      KURA_PROPERTY(TableDataExtension, "dat", ".dat", ".dat"),
      KURA_PROPERTY(TableIndexExtension, "ix", ".idx", ".ix"),
      KURA_PROPERTY(TableBlobExtension, ".bl", ".blb", ".bl"),
      KURA_PROPERTY(TableDataBackupExtension, "db", ".dbk", ".db"),
      KURA_PROPERTY(TableIndexBackupExtension, "ib", ".ibk", ".ib"),
      KURA_PROPERTY(TableBlobBackupExtension, "bb", ".bbk", ".bb"),
      KURA_PROPERTY(TableDataUpgradeExtension, "du", ".dup", ".du"),
      KURA_PROPERTY(TableIndexUpgradeExtension, "iu", ".iup", ".iu"),
      KURA_PROPERTY(TableBlobUpgradeExtension, "bu", ".bup", ".bu"),
      KURA_PROPERTY(TableDataTempExtension, "dt", ".dat", ".dt"),
      KURA_PROPERTY(TableIndexTempExtension, "it", ".idx", ".it"),
      KURA_PROPERTY(TableBlobTempExtension, "bt", ".blb", ".bt"),
      KURA_PROPERTY(CreateTempTablesInDatabase, true, "0", "1"),
      KURA_PROPERTY(TableFilterIndexThreshhold, 150, "1", "1"),
      KURA_PROPERTY(TableReadLockWaitTime, 7, "3", "7"),
      KURA_PROPERTY(TableReadLockRetryCount, 9, "32768", "9"),
      KURA_PROPERTY(TableWriteLockWaitTime, 7, "3", "7"),
      KURA_PROPERTY(TableWriteLockRetryCount, 9, "32768", "9"),
      KURA_PROPERTY(TableTransLockWaitTime, 7, "3", "7"),
      KURA_PROPERTY(TableTransLockRetryCount, 9, "32768", "9"),
      KURA_PROPERTY(TableMaxReadLockCount, 50, "100", "50"),
  };
}

TEST(KuraEngine, EveryPropertyStartsAtItsValueAndFollowsItsRule) {
  TKuraEngineRef engine;
  for (const TPropertyCase& property : PropertyCases()) {
    EXPECT_EQ(property.get(*engine), property.initial) << property.name;
    property.set(*engine);
    EXPECT_EQ(property.get(*engine), property.afterSet) << property.name;
  }
  // The threshold is still 1 after the ignored 150; 100, the upper bound, is accepted.
  EXPECT_EQ(engine->TableFilterIndexThreshhold(), 1);
  engine->SetTableFilterIndexThreshhold(100);
  EXPECT_EQ(engine->TableFilterIndexThreshhold(), 100);
  EXPECT_EQ(engine->EngineType(), TEngineType::etClient);
  EXPECT_EQ(engine->EngineVersion(), "1.00 Build 1");
  // The version setter discards its argument; the version always comes from kKuraEngineVersion.
  engine->SetEngineVersion("9");
  EXPECT_EQ(engine->EngineVersion(), "1.00 Build 1");
  EXPECT_EQ(engine->ServerSettings().serverMainPort, 12005);
  EXPECT_EQ(engine->ServerSettings().serverConfigFileName, "kurasrvr.scf");
  EXPECT_TRUE(engine->ServerSettings().serverEncryptionPassword.empty());
}

// OnStartup is counted to show that SetActive(true) ran the start sequence exactly once.
TEST(KuraEngine, AnActiveEngineRefusesOtherValuesOnly) {
  TKuraEngineRef engine;
  int startups = 0;
  engine->OnStartup = [&](TKuraEngine&) { ++startups; };
  engine->SetActive(true);
  EXPECT_EQ(startups, 1);
  for (const TPropertyCase& property : PropertyCases()) {
    const std::string before = property.get(*engine);
    const std::string error = DatabaseErrorOf([&] { property.set(*engine); });
    // On a fresh engine, "dat" normalises to the current ".dat" and 150 is ignored. Those two sets
    // therefore change nothing and raise no error, while every other case is refused.
    if (property.afterSet == before) {
      EXPECT_EQ(error, "") << property.name;  // the same value (or an ignored one) does nothing
    } else {
      EXPECT_EQ(error, "Cannot perform this operation when the engine is active") << property.name;
    }
    // Whether or not the set raised, the stored value must be unchanged.
    EXPECT_EQ(property.get(*engine), before) << property.name;
  }
  // The engine type follows the same rule; once the engine is stopped, the same call succeeds.
  EXPECT_EQ(DatabaseErrorOf([&] { engine->SetEngineType(TEngineType::etServer); }),
            "Cannot perform this operation when the engine is active");
  engine->SetActive(false);
  engine->SetEngineType(TEngineType::etServer);
  EXPECT_EQ(engine->EngineType(), TEngineType::etServer);
}

TEST(KuraEngine, TheProcessHasOneEngineWithItsDefaultSession) {
  TKuraEngineRef first;
  TKuraEngineRef second;
  // Both references point to the one engine.
  EXPECT_EQ(&*first, &*second);
  EXPECT_EQ(&TKuraEngine::Instance(), &*first);
  // A third reference alongside the two already held raises an error.
  EXPECT_EQ(DatabaseErrorOf([] { TKuraEngineRef third; }), "An engine component already exists");
  EXPECT_EQ(first->DefaultSession().SessionName(), "Default");
  EXPECT_TRUE(first->DefaultSession().IsDefault());
  // An empty name and any letter case both find the default session.
  EXPECT_EQ(&first->FindSession(""), &first->DefaultSession());
  EXPECT_EQ(&first->FindSession("DEFAULT"), &first->DefaultSession());
  EXPECT_EQ(DatabaseErrorOf([&] { first->FindSession("Nobody"); }), "Session name 'Nobody' is not valid");
}

// The inner block ends both the session and the reference before the engine is checked for
// absence.
TEST(KuraEngine, StoppingDeactivatesEverySessionAndTheLastReferenceFreesIt) {
  {
    TKuraEngineRef engine;
    // Declared after the reference, so it is destroyed first; session components must end before
    // the engine.
    TKuraSession session("Worker");
    session.SetSessionName("Worker");
    // Activating a session starts the engine, and the default session becomes active too.
    session.SetActive(true);
    EXPECT_TRUE(engine->Active());
    EXPECT_TRUE(engine->DefaultSession().Active());  // the default session comes first
    engine->SetActive(false);
    EXPECT_FALSE(session.Active());
    EXPECT_FALSE(engine->DefaultSession().Active());
    // Stopping leaves no engine sessions open in the storage engine.
    EXPECT_EQ(engine->Storage().SessionCount(), 0u);
  }
  // With the last reference gone, Instance() raises instead of returning a freed engine.
  EXPECT_THROW(TKuraEngine::Instance(), std::logic_error);
  TKuraEngineRef fresh;
  // The new engine has the default lock file name, so no setting survives from the freed engine.
  EXPECT_EQ(fresh->LockFileName(), "kura.lck");
}

}  // namespace
}  // namespace kura
