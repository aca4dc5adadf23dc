/*
 * Unit tests for TDataEngine. They check the defaults of a new engine, the signature digest
 * following the signature, size limits that change only at activation, and an engine error that
 * carries the operating-system failure recorded just before it.
 */
#include "engine/storage/data_engine.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/common/kura_engine_error.h"

namespace kura {
namespace {

// A const engine is enough here: the constructor alone must supply every default, including the
// standard size limits before any activation.
TEST(DataEngineTest, StartsWithTheDefaultSettings) {
  const TDataEngine engine;
  EXPECT_FALSE(engine.Active());
  EXPECT_EQ(engine.EngineSignature(), "KWQZRX_SIG");
  EXPECT_EQ(engine.EngineSignatureDigest(), Md5("KWQZRX_SIG"));
  EXPECT_EQ(engine.TableDataExtension(), ".dat");
  EXPECT_EQ(engine.TableIndexExtension(), ".idx");
  EXPECT_EQ(engine.TableBlobExtension(), ".blb");
  EXPECT_EQ(engine.TableDataBackupExtension(), ".dbk");
  EXPECT_EQ(engine.TableIndexBackupExtension(), ".ibk");
  EXPECT_EQ(engine.TableBlobBackupExtension(), ".bbk");
  EXPECT_EQ(engine.TableDataUpgradeExtension(), ".dup");
  EXPECT_EQ(engine.TableIndexUpgradeExtension(), ".iup");
  EXPECT_EQ(engine.TableBlobUpgradeExtension(), ".bup");
  EXPECT_EQ(engine.TableDataTempExtension(), ".dat");
  EXPECT_EQ(engine.TableIndexTempExtension(), ".idx");
  EXPECT_EQ(engine.TableBlobTempExtension(), ".blb");
  EXPECT_EQ(engine.MaxTableDataBufferSize(), 32768u);
  EXPECT_EQ(engine.MaxTableDataBufferCount(), 8192u);
  EXPECT_EQ(engine.MaxTableIndexBufferSize(), 65536u);
  EXPECT_EQ(engine.MaxTableIndexBufferCount(), 8192u);
  EXPECT_EQ(engine.MaxTableBlobBufferSize(), 32768u);
  EXPECT_EQ(engine.MaxTableBlobBufferCount(), 8192u);
  EXPECT_FALSE(engine.LargeFileSupport());
  EXPECT_EQ(engine.MaxTableDataSize(), 4'000'000'000u);
  EXPECT_EQ(engine.MaxRecordCount(), 200'000'000u);
}

// On an inactive engine the signature may change, and the digest is recomputed as the MD5 of the
// new text.
TEST(DataEngineTest, TheSignatureDigestFollowsTheSignature) {
  TDataEngine engine;
  engine.SetEngineSignature("MY_APP");
  EXPECT_EQ(engine.EngineSignature(), "MY_APP");
  EXPECT_EQ(engine.EngineSignatureDigest(), Md5("MY_APP"));
}

// Setting large-file support alone changes nothing. The limits switch at Activate, and they switch
// back only after Deactivate, a change of the flag and a new Activate.
TEST(DataEngineTest, ActivationFixesTheSizeLimits) {
  TDataEngine engine;
  engine.SetLargeFileSupport(true);
  EXPECT_EQ(engine.MaxRecordCount(), 200'000'000u);  // not before activation
  engine.Activate();
  EXPECT_TRUE(engine.Active());
  EXPECT_EQ(engine.MaxTableDataSize(), 128'000'000'000u);
  EXPECT_EQ(engine.MaxRecordCount(), 1'000'000'000u);
  engine.Deactivate();
  engine.SetLargeFileSupport(false);
  engine.Activate();
  EXPECT_EQ(engine.MaxTableDataSize(), 4'000'000'000u);
  EXPECT_EQ(engine.MaxRecordCount(), 200'000'000u);
}

TEST(DataEngineTest, RaisesEngineErrorsWithThePendingOsFailure) {
  TDataEngine engine;
  // RecordOsFailure reads the calling thread's last system error, so errno is set just before the
  // call; ENOENT translates to 11010.
  errno = ENOENT;
  EXPECT_EQ(engine.RecordOsFailure(), 11010);
  try {
    // The raise carries the pending code and puts the table name into the message.
    engine.RaiseEngineError(11010, TErrorContext{.table = "Quest"});
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.OsFailureCode(), 11010);
    EXPECT_STREQ(error.what(), "Kura Engine Error # 11010 Table or backup file 'Quest' does not exist");
    return;
  }
  // Reached only when no EKuraEngineError was caught, because the catch block returns.
  FAIL() << "no error raised";
}

}  // namespace
}  // namespace kura
