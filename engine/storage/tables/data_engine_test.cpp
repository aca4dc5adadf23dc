/*
 * Tests the engine through its public calls. They cover default settings, and the rule that
 * settings and hooks change only while the engine is inactive. They check how activation derives
 * the size limits and lock base from large-file support, and how sessions are created and freed
 * from one thread and from several. They also cover deactivation clearing in-memory files, locale
 * lookup, and the cipher, compression and error services with replaced hooks. Table-driven cases
 * pair a setting name with a getter, so a failure names its setting. Each test builds its own
 * engine, so no state carries over between tests.
 */
#include "engine/storage/tables/data_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/component_error_texts.h"
#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/files/engine_file.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using storage_test::SampleBytes;

// One expected default: the setting's name for the failure message, a getter that takes the
// engine, and the value it must return. Member-function pointers fit the std::function because the
// engine is passed as its argument.
template <typename TValue>
struct TDefaultCase {
  const char* setting;
  std::function<TValue(const TDataEngine&)> value;
  TValue expected;
};

TEST(DataEngineTest, StartsWithTheDefaultSettings) {
  const TDataEngine engine;
  // The temp extensions start out equal to the plain table extensions.
  const TDefaultCase<std::string> texts[] = {
      {"EngineSignature", &TDataEngine::EngineSignature, "KWQZRX_SIG"},
      {"TableDataExtension", &TDataEngine::TableDataExtension, ".dat"},
      {"TableIndexExtension", &TDataEngine::TableIndexExtension, ".idx"},
      {"TableBlobExtension", &TDataEngine::TableBlobExtension, ".blb"},
      {"TableDataBackupExtension", &TDataEngine::TableDataBackupExtension, ".dbk"},
      {"TableIndexBackupExtension", &TDataEngine::TableIndexBackupExtension, ".ibk"},
      {"TableBlobBackupExtension", &TDataEngine::TableBlobBackupExtension, ".bbk"},
      {"TableDataUpgradeExtension", &TDataEngine::TableDataUpgradeExtension, ".dup"},
      {"TableIndexUpgradeExtension", &TDataEngine::TableIndexUpgradeExtension, ".iup"},
      {"TableBlobUpgradeExtension", &TDataEngine::TableBlobUpgradeExtension, ".bup"},
      {"TableDataTempExtension", &TDataEngine::TableDataTempExtension, ".dat"},
      {"TableIndexTempExtension", &TDataEngine::TableIndexTempExtension, ".idx"},
      {"TableBlobTempExtension", &TDataEngine::TableBlobTempExtension, ".blb"},
      {"LockFileName", &TDataEngine::LockFileName, "kura.lck"},
  };
  // Streaming the setting name into the expectation makes a failure name the row that failed.
  for (const auto& c : texts) EXPECT_EQ(c.value(engine), c.expected) << c.setting;

  // Numbers are compared as uint64, so Active and the two flags read as 0 for false. The limits
  // and LockBase are the values for large-file support off, which ActivationFixesTheLimits checks
  // again after a real activation.
  const TDefaultCase<std::uint64_t> numbers[] = {
      {"Active", &TDataEngine::Active, 0},
      {"MaxTableDataBufferSize", &TDataEngine::MaxTableDataBufferSize, 32768},
      {"MaxTableDataBufferCount", &TDataEngine::MaxTableDataBufferCount, 8192},
      {"MaxTableIndexBufferSize", &TDataEngine::MaxTableIndexBufferSize, 65536},
      {"MaxTableIndexBufferCount", &TDataEngine::MaxTableIndexBufferCount, 8192},
      {"MaxTableBlobBufferSize", &TDataEngine::MaxTableBlobBufferSize, 32768},
      {"MaxTableBlobBufferCount", &TDataEngine::MaxTableBlobBufferCount, 8192},
      {"TableFilterIndexThreshhold", &TDataEngine::TableFilterIndexThreshhold, 1},
      {"TableReadLockWaitTime", &TDataEngine::TableReadLockWaitTime, 3},
      {"TableReadLockRetryCount", &TDataEngine::TableReadLockRetryCount, 32768},
      {"TableWriteLockWaitTime", &TDataEngine::TableWriteLockWaitTime, 3},
      {"TableWriteLockRetryCount", &TDataEngine::TableWriteLockRetryCount, 32768},
      {"TableTransLockWaitTime", &TDataEngine::TableTransLockWaitTime, 3},
      {"TableTransLockRetryCount", &TDataEngine::TableTransLockRetryCount, 32768},
      {"TableMaxReadLockCount", &TDataEngine::TableMaxReadLockCount, 100},
      {"LargeFileSupport", &TDataEngine::LargeFileSupport, 0},
      {"CreateTempTablesInDatabase", &TDataEngine::CreateTempTablesInDatabase, 0},
      {"MaxTableDataSize", &TDataEngine::MaxTableDataSize, 4'000'000'000},
      {"MaxRecordCount", &TDataEngine::MaxRecordCount, 200'000'000},
      {"LockBase", [](const TDataEngine& e) { return e.LockRegions().LockBase(); }, 4294967295},
  };
  for (const auto& c : numbers) EXPECT_EQ(c.value(engine), c.expected) << c.setting;
  // The digest is derived from the signature text, so it equals Md5 of the default signature.
  EXPECT_EQ(engine.EngineSignatureDigest(), Md5("KWQZRX_SIG"));
}

TEST(DataEngineTest, TheSignatureDigestFollowsTheSignature) {
  TDataEngine engine;
  // Changing the signature also recomputes the digest, to Md5 of the new text.
  engine.SetEngineSignature("MY_APP");
  EXPECT_EQ(engine.EngineSignature(), "MY_APP");
  EXPECT_EQ(engine.EngineSignatureDigest(), Md5("MY_APP"));
}

TEST(DataEngineTest, LockTimingsReachTheLockSettings) {
  TDataEngine engine;
  engine.SetTableReadLockWaitTime(5);
  engine.SetTableWriteLockRetryCount(7);
  engine.SetTableTransLockWaitTime(9);
  // TableLockSettings gathers the wait and retry values of each lock kind. Only the three values
  // set here change; the directory lock is not set and keeps 3 and 32768.
  const TEngineLockSettings settings = engine.TableLockSettings();
  EXPECT_EQ(settings.tableRead.waitTime, 5u);
  EXPECT_EQ(settings.tableRead.retryCount, 32768u);
  EXPECT_EQ(settings.tableWrite.retryCount, 7u);
  EXPECT_EQ(settings.tableTrans.waitTime, 9u);
  EXPECT_EQ(settings.directory.waitTime, 3u);
  EXPECT_EQ(settings.directory.retryCount, 32768u);
}

TEST(DataEngineTest, OutOfRangeValuesAreIgnored) {
  TDataEngine engine;
  // Threshold 40 is accepted, then 150 is rejected and leaves 40 in place, while 100 is accepted.
  // So 100 is inside the range and 150 outside it. A read-lock count of 0 is ignored as well,
  // keeping the default 100.
  engine.SetTableFilterIndexThreshhold(40);
  engine.SetTableFilterIndexThreshhold(150);
  EXPECT_EQ(engine.TableFilterIndexThreshhold(), 40);
  engine.SetTableFilterIndexThreshhold(100);
  EXPECT_EQ(engine.TableFilterIndexThreshhold(), 100);
  engine.SetTableMaxReadLockCount(0);
  EXPECT_EQ(engine.TableMaxReadLockCount(), 100);
}

// A setting change: applying it, and whether the new value is in place.
struct TChangeCase {
  const char* setting;
  std::function<void(TDataEngine&)> change;
  std::function<bool(const TDataEngine&)> changed;
};

// Each case sets a value that differs from its default, so changed() is false on a fresh engine
// and turns true only once the setter takes effect.
std::vector<TChangeCase> ChangeCases() {
  return {
      {"EngineSignature", [](TDataEngine& e) { e.SetEngineSignature("X"); },
       [](const TDataEngine& e) { return e.EngineSignature() == "X"; }},
      {"TableDataExtension", [](TDataEngine& e) { e.SetTableDataExtension(".d"); },
       [](const TDataEngine& e) { return e.TableDataExtension() == ".d"; }},
      {"TableBlobTempExtension", [](TDataEngine& e) { e.SetTableBlobTempExtension(".t"); },
       [](const TDataEngine& e) { return e.TableBlobTempExtension() == ".t"; }},
      {"LockFileName", [](TDataEngine& e) { e.SetLockFileName("other.lck"); },
       [](const TDataEngine& e) { return e.LockFileName() == "other.lck"; }},
      {"MaxTableIndexBufferCount", [](TDataEngine& e) { e.SetMaxTableIndexBufferCount(16); },
       [](const TDataEngine& e) { return e.MaxTableIndexBufferCount() == 16; }},
      {"TableFilterIndexThreshhold", [](TDataEngine& e) { e.SetTableFilterIndexThreshhold(50); },
       [](const TDataEngine& e) { return e.TableFilterIndexThreshhold() == 50; }},
      {"TableWriteLockWaitTime", [](TDataEngine& e) { e.SetTableWriteLockWaitTime(10); },
       [](const TDataEngine& e) { return e.TableWriteLockWaitTime() == 10; }},
      {"TableMaxReadLockCount", [](TDataEngine& e) { e.SetTableMaxReadLockCount(5); },
       [](const TDataEngine& e) { return e.TableMaxReadLockCount() == 5; }},
      {"LargeFileSupport", [](TDataEngine& e) { e.SetLargeFileSupport(true); },
       [](const TDataEngine& e) { return e.LargeFileSupport(); }},
      {"CreateTempTablesInDatabase", [](TDataEngine& e) { e.SetCreateTempTablesInDatabase(true); },
       [](const TDataEngine& e) { return e.CreateTempTablesInDatabase(); }},
  };
}

// Returns the message of an EDatabaseError the action throws, or an empty string when nothing is
// thrown. Exceptions of other types pass through to the test.
std::string EngineActiveMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::EDatabaseError& error) {
    return error.what();
  }
  return "";
}

TEST(DataEngineTest, SettingsChangeOnlyWhileInactive) {
  for (const TChangeCase& c : ChangeCases()) {
    TDataEngine engine;
    engine.Activate();
    // While the engine is active, the setter throws the engine-active message and the old value
    // stays.
    EXPECT_EQ(EngineActiveMessageOf([&] { c.change(engine); }), kMsgEngineActive) << c.setting;
    EXPECT_FALSE(c.changed(engine)) << c.setting;
    // After Deactivate, the same change is accepted.
    engine.Deactivate();
    c.change(engine);
    EXPECT_TRUE(c.changed(engine)) << c.setting;
    // Setting the current value is no change, even while active.
    engine.Activate();
    // The change now writes the value already in place, so no throw is expected even though the
    // engine is active again.
    EXPECT_NO_THROW(c.change(engine)) << c.setting;
  }
}

TEST(DataEngineTest, HooksChangeOnlyWhileInactive) {
  TDataEngine engine;
  engine.Activate();
  // Every hook setter, even given an empty hook, throws once Activate has run.
  const std::function<void()> changes[] = {
      [&] { engine.SetCryptoInitHook({}); },    [&] { engine.SetEncipherBlockHook({}); },
      [&] { engine.SetDecipherBlockHook({}); }, [&] { engine.SetCryptoResetHook({}); },
      [&] { engine.SetCompressHook({}); },      [&] { engine.SetDecompressHook({}); },
  };
  for (const auto& change : changes) EXPECT_EQ(EngineActiveMessageOf(change), kMsgEngineActive);
}

TEST(DataEngineTest, ActivationFixesTheLimits) {
  TDataEngine engine;
  engine.SetLargeFileSupport(true);
  // The flag is stored at once, but the limits stay as they were until Activate recomputes them.
  EXPECT_EQ(engine.MaxRecordCount(), 200'000'000u);  // not before activation
  engine.Activate();
  EXPECT_TRUE(engine.Active());
  // With large-file support, the data size, record count and lock base all rise. A later
  // activation with the flag off brings back the defaults, so each Activate recomputes them.
  EXPECT_EQ(engine.MaxTableDataSize(), 128'000'000'000u);
  EXPECT_EQ(engine.MaxRecordCount(), 1'000'000'000u);
  EXPECT_EQ(engine.LockRegions().LockBase(), 9223372036854775807);
  // Deactivate must come first, because the setter throws while the engine is active.
  engine.Deactivate();
  engine.SetLargeFileSupport(false);
  engine.Activate();
  EXPECT_EQ(engine.MaxTableDataSize(), 4'000'000'000u);
  EXPECT_EQ(engine.MaxRecordCount(), 200'000'000u);
  EXPECT_EQ(engine.LockRegions().LockBase(), 4294967295);
}

TEST(DataEngineTest, SessionsAreCreatedAndFreed) {
  TDataEngine engine;
  // CreateSession activates the engine, so Active is true without an explicit Activate.
  TDataSession* first = engine.CreateSession("Default_1");
  EXPECT_TRUE(engine.Active());
  TDataSession* second = engine.CreateSession("Other_2");
  EXPECT_EQ(first->SessionName(), "Default_1");
  EXPECT_EQ(&first->Engine(), &engine);
  EXPECT_EQ(engine.SessionCount(), 2u);
  EXPECT_TRUE(engine.SessionValid(first));

  EXPECT_TRUE(engine.FreeSession(first));
  EXPECT_EQ(engine.SessionCount(), 1u);
  // The stale handle is refused without being read.
  EXPECT_FALSE(engine.SessionValid(first));
  // A second free, or a null pointer, finds no list entry and returns false with nothing changed.
  EXPECT_FALSE(engine.FreeSession(first));
  EXPECT_FALSE(engine.FreeSession(nullptr));
  EXPECT_TRUE(engine.SessionValid(second));

  engine.CreateSession("Third_3");
  // Frees the second and third sessions together; the handle of the second then fails validation
  // like an individually freed one.
  engine.FreeAllSessions();
  EXPECT_EQ(engine.SessionCount(), 0u);
  EXPECT_FALSE(engine.SessionValid(second));
}

// Four threads each create, validate and free 200 sessions. The session lock serialises the list,
// so each thread sees its own session as valid until it frees it, and the list ends empty.
TEST(DataEngineTest, ThreadsCreateAndFreeSessionsAtTheSameTime) {
  TDataEngine engine;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&engine, t] {
      for (int round = 0; round < kRounds; ++round) {
        TDataSession* session = engine.CreateSession("S_" + std::to_string(t));
        EXPECT_TRUE(engine.SessionValid(session));
        EXPECT_TRUE(engine.FreeSession(session));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(engine.SessionCount(), 0u);
}

TEST(DataEngineTest, DeactivationFreesSessionsAndTheInMemoryDatabase) {
  TDataEngine engine;
  engine.CreateSession("Default_1");
  // The file is made through the engine's own registry, errors and compression hooks, marked in
  // memory, and then closed so that nothing holds it open.
  TEngineFile file(engine.FileRegistry(), engine.Errors(), engine.CompressionHooks());
  file.SetFileName("Memory/Quest.dat");
  file.SetInMemory(true);
  file.Create();
  file.Close();
  ASSERT_TRUE(engine.FileRegistry().FileExists("Memory/Quest.dat", true));

  // Deactivation frees the open session and removes the closed in-memory file from the registry.
  engine.Deactivate();
  EXPECT_FALSE(engine.Active());
  EXPECT_EQ(engine.SessionCount(), 0u);
  EXPECT_FALSE(engine.FileRegistry().FileExists("Memory/Quest.dat", true));
}

// Locale 0 is the built-in locale, named ANSI Standard and listed first. Lookup by name ignores
// letter case, and an uninstalled id gives null instead of throwing.
TEST(DataEngineTest, LocaleServices) {
  TDataEngine engine;
  EXPECT_TRUE(engine.LocaleInstalled(0));
  EXPECT_TRUE(engine.LocaleInstalled(0x0411));  // Japanese (Japan)
  EXPECT_FALSE(engine.LocaleInstalled(0x9999));
  ASSERT_FALSE(engine.ListLocales().empty());
  EXPECT_EQ(engine.ListLocales().front().name, "ANSI Standard");
  ASSERT_NE(engine.FindLocale("ansi standard"), nullptr);
  EXPECT_EQ(engine.FindLocale("ansi standard")->localeId, 0u);
  EXPECT_EQ(engine.FindLocale(0x9999), nullptr);
}

// Unlike FindLocale, FormatSettings does not return null for an uninstalled id; it raises
// kErrLocaleNotInstalled.
TEST(DataEngineTest, FormatSettingsOfTheBuiltInLocaleAreFixed) {
  TDataEngine engine;
  const platform::TFormatSettings& settings = engine.FormatSettings(0);
  EXPECT_EQ(settings.thousandSeparator, ",");
  EXPECT_EQ(settings.decimalSeparator, ".");
  EXPECT_EQ(settings.currencyDecimals, 2);
  EXPECT_EQ(settings.dateSeparator, "-");
  EXPECT_EQ(settings.shortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(settings.longDateFormat, "dddd, mmmm dd, yyyy");
  EXPECT_EQ(settings.timeSeparator, ":");
  EXPECT_EQ(settings.timeAMString, "AM");
  EXPECT_EQ(settings.timePMString, "PM");
  EXPECT_EQ(settings.longMonthNames[0], "January");
  EXPECT_EQ(settings.longDayNames[0], "Sunday");
  EXPECT_EQ(EngineCodeOf([&] { engine.FormatSettings(0x9999); }), kErrLocaleNotInstalled);
}

TEST(DataEngineTest, CipherHooksReplaceBlowfishUntilRestored) {
  TDataEngine engine;
  const TMd5Digest key = Md5("Secret");
  const std::vector<std::uint8_t> plain = SampleBytes(20);
  // Each call takes a fresh context from InitCipher, so every result starts from the same state
  // and can be compared.
  const auto encipher = [&] {
    TCipherContext context = engine.InitCipher(key);
    std::vector<std::uint8_t> bytes = plain;
    engine.EncipherBuffer(context, bytes);
    return bytes;
  };
  std::vector<std::uint8_t> blowfish = plain;
  TBlowfishCipher(key).EncipherBuffer(blowfish);
  // With no hooks set, the engine's cipher gives the same bytes as a Blowfish cipher built from
  // the same key.
  EXPECT_EQ(encipher(), blowfish);

  // A block step that flips every bit: with the zero chaining value, block 1 becomes ~p1.
  const TCipherBlockHook flip = [](std::span<std::uint8_t>, std::span<std::uint8_t, kCipherBlockSize> block) {
    for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(~byte);
  };
  engine.SetEncipherBlockHook(flip);
  engine.SetDecipherBlockHook(flip);
  const std::vector<std::uint8_t> flipped = encipher();
  EXPECT_NE(flipped, blowfish);
  // Only the first block is checked, since it alone is chained with the zero value.
  for (std::size_t i = 0; i < kCipherBlockSize; ++i) EXPECT_EQ(flipped[i], static_cast<std::uint8_t>(~plain[i]));
  TCipherContext context = engine.InitCipher(key);
  std::vector<std::uint8_t> roundTrip = flipped;
  // Deciphering with a fresh context applies the same flip again and restores the plaintext.
  engine.DecipherBuffer(context, roundTrip);
  EXPECT_EQ(roundTrip, plain);

  // Empty hooks bring back the built-in block step, and the output matches Blowfish again.
  engine.SetEncipherBlockHook({});
  engine.SetDecipherBlockHook({});
  EXPECT_EQ(encipher(), blowfish);
}

TEST(DataEngineTest, CompressionGoesThroughTheHooks) {
  TDataEngine engine;
  const std::vector<std::uint8_t> original = SampleBytes(4000);
  // The built-in compression at level 6 shrinks the sample. Decompressing needs the exact original
  // size; a size one byte short, uncompressed input, or level 0 each end in the engine's compress
  // or uncompress error code.
  const std::vector<std::uint8_t> compressed = engine.CompressBuffer(original, 6);
  EXPECT_LT(compressed.size(), original.size());
  EXPECT_EQ(engine.DecompressBuffer(compressed, original.size()), original);
  EXPECT_EQ(EngineCodeOf([&] { engine.DecompressBuffer(compressed, original.size() - 1); }), kErrUncompress);
  EXPECT_EQ(EngineCodeOf([&] { engine.DecompressBuffer(original, original.size()); }), kErrUncompress);
  EXPECT_EQ(EngineCodeOf([&] { engine.CompressBuffer(original, 0); }), kErrCompress);

  // A stored "compression": the bytes reversed.
  engine.SetCompressHook([](std::span<const std::uint8_t> source, int, std::vector<std::uint8_t>& target) {
    target.assign(source.rbegin(), source.rend());
    return true;
  });
  engine.SetDecompressHook([](std::span<const std::uint8_t> source, std::size_t, std::vector<std::uint8_t>& target) {
    target.assign(source.rbegin(), source.rend());
    return true;
  });
  const std::vector<std::uint8_t> reversed = engine.CompressBuffer(original, 6);
  // The reversed bytes produced by the hook come back from CompressBuffer as they are.
  EXPECT_TRUE(std::equal(reversed.begin(), reversed.end(), original.rbegin()));
  EXPECT_EQ(engine.DecompressBuffer(reversed, original.size()), original);

  // Failing hooks, answering false or throwing, are the engine's compression errors.
  engine.SetCompressHook([](std::span<const std::uint8_t>, int, std::vector<std::uint8_t>&) { return false; });
  engine.SetDecompressHook([](std::span<const std::uint8_t>, std::size_t, std::vector<std::uint8_t>&) -> bool {
    throw std::runtime_error("hook failed");
  });
  EXPECT_EQ(EngineCodeOf([&] { engine.CompressBuffer(original, 6); }), kErrCompress);
  EXPECT_EQ(EngineCodeOf([&] { engine.DecompressBuffer(reversed, original.size()); }), kErrUncompress);
}

// Setting errno to EEXIST makes RecordOsFailure record kErrAccessDenied. The next raised engine
// error carries that code beside its own message, which is built from the table name.
TEST(DataEngineTest, RaisesEngineErrorsWithThePendingOsFailure) {
  TDataEngine engine;
  errno = EEXIST;
  EXPECT_EQ(engine.RecordOsFailure(), kErrAccessDenied);
  try {
    engine.RaiseEngineError(kErrTableNotFound, TErrorContext{.table = "Quest"});
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.OsFailureCode(), kErrAccessDenied);
    EXPECT_STREQ(error.what(), "Kura Engine Error # 11010 Table or backup file 'Quest' does not exist");
    // Returning ends the test once the error is checked; reaching FAIL means nothing was thrown.
    return;
  }
  FAIL() << "no error raised";
}

}  // namespace
}  // namespace kura
