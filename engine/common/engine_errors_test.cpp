/*
 * Tests TEngineErrors through thrown exceptions: the message format and context per code, cutting
 * of long cp932 context texts, and formatting against the pending context. It also covers the
 * errno table, the pending OS and socket codes that only the next raise receives, and the code
 * lookup on arbitrary exceptions. Concurrent raises from several threads must each get back
 * exactly their own context.
 */
#include "engine/common/engine_errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

class EngineErrorsTest : public ::testing::Test {
 protected:
  // RaiseEngineError never returns, so the catch is this helper's only way out; it hands the
  // caught exception to the case.
  EKuraEngineError Raise(std::uint16_t code, TErrorContext context = {}) {
    try {
      errors_.RaiseEngineError(code, std::move(context));
    } catch (const EKuraEngineError& error) {
      return error;
    }
  }

  TEngineErrors errors_;
};

// Each message is "Kura Engine Error # ", the code and its text with the context filled in; code 1
// gets the generic unknown-error text.
TEST_F(EngineErrorsTest, MessageIsTheCodeFollowedByItsText) {
  struct {
    std::uint16_t code;
    TErrorContext context;
    const char* expected;
  } const cases[] = {
      {kErrTableNotFound, {.table = "Quest"}, "Kura Engine Error # 11010 Table or backup file 'Quest' does not exist"},
      {1, {}, "Kura Engine Error # 1 An unknown error occurred"},
      {kErrSqlParse, {.message = "Expected expression", .line = 2, .column = 14},
       "Kura Engine Error # 11949 SQL parsing error - Expected expression at line 2, column 14"},
      {kErrDuplicateKey, {.table = "People", .index = "ByName"},
       "Kura Engine Error # 9729 Duplicate key found in the index 'ByName' of the table 'People'"},
  };
  // Each case also checks that the code arrives unchanged in the exception.
  for (const auto& c : cases) {
    const EKuraEngineError error = Raise(c.code, c.context);
    EXPECT_STREQ(error.what(), c.expected);
    EXPECT_EQ(error.EngineCode(), c.code);
  }
}

// Nothing was recorded before this raise, so both failure codes are 0 while every context field
// comes back as passed.
TEST_F(EngineErrorsTest, ExceptionCarriesEveryContextField) {
  const EKuraEngineError error = Raise(kErrProcedureUserNotFound, {.server = "srv",
                                                                   .user = "kei",
                                                                   .database = "Main",
                                                                   .table = "Quest",
                                                                   .field = "Level",
                                                                   .index = "ByLevel",
                                                                   .message = "detail",
                                                                   .procedure = "Tally",
                                                                   .event = "Nightly",
                                                                   .line = 3,
                                                                   .column = 9});
  EXPECT_EQ(error.EngineCode(), kErrProcedureUserNotFound);
  EXPECT_EQ(error.OsFailureCode(), 0);
  EXPECT_EQ(error.SocketFailureCode(), 0);
  EXPECT_EQ(error.ContextServer(), "srv");
  EXPECT_EQ(error.ContextUser(), "kei");
  EXPECT_EQ(error.ContextDatabase(), "Main");
  EXPECT_EQ(error.ContextTable(), "Quest");
  EXPECT_EQ(error.ContextField(), "Level");
  EXPECT_EQ(error.ContextIndex(), "ByLevel");
  EXPECT_EQ(error.ContextMessage(), "detail");
  EXPECT_EQ(error.ContextProcedure(), "Tally");
  EXPECT_EQ(error.ContextEvent(), "Nightly");
  EXPECT_EQ(error.ContextLine(), 3);
  EXPECT_EQ(error.ContextColumn(), 9);
}

// 254 bytes of 't' plus a two-byte character would reach 256 bytes, one past the limit, so the
// whole character is dropped; the 400-byte message is simply cut to 255.
TEST_F(EngineErrorsTest, ContextTextsAreCutTo255BytesOnACharacterBoundary) {
  // "表" (95 5C) would occupy bytes 254-255 of the table name.
  const EKuraEngineError error =
      Raise(kErrTableNotFound, {.table = std::string(254, 't') + "\x95\x5C", .message = std::string(400, 'm')});
  EXPECT_EQ(error.ContextTable(), std::string(254, 't'));
  EXPECT_EQ(error.ContextMessage(), std::string(255, 'm'));

  // The message text of 11950 is cut to 254 bytes after the format is filled.
  const std::string text = "SQL execution error - " + std::string(255, 'm');
  // The message is first cut to 255 bytes, filled into the format to give 277 bytes, then cut
  // again to 254.
  EXPECT_EQ(Raise(kErrSqlExecution, {.message = std::string(400, 'm')}).what(),
            "Kura Engine Error # 11950 " + text.substr(0, 254));
}

TEST_F(EngineErrorsTest, ErrorCodeTextReadsThePendingContext) {
  // The raise leaves its context pending; ErrorCodeText then fills the text of a different code
  // from that stored table name.
  Raise(kErrTableNotFound, {.table = "Quest"});
  EXPECT_EQ(errors_.ErrorCodeText(kErrNoCurrentRecord), "No current record in the table 'Quest'");
}

TEST_F(EngineErrorsTest, PendingFailureCodesGoIntoTheNextRaiseOnly) {
  // ENOENT translates to 11010, which stays pending together with the socket error 10054.
  EXPECT_EQ(errors_.RecordOsFailure(ENOENT), kErrTableNotFound);
  errors_.RecordSocketFailure(10054);

  // The first raise takes both pending codes, and the OS code appears in the 11047 text.
  const EKuraEngineError first = Raise(kErrUnknownOsError, {.table = "Quest"});
  EXPECT_EQ(first.OsFailureCode(), kErrTableNotFound);
  EXPECT_EQ(first.SocketFailureCode(), 10054);
  EXPECT_STREQ(first.what(),
               "Kura Engine Error # 11047 An unknown operating system error 11010 occurred with the table or "
               "backup file 'Quest'");

  // Taking the codes reset them to 0, so the second raise gets neither.
  const EKuraEngineError second = Raise(kErrUnknownOsError, {.table = "Quest"});
  EXPECT_EQ(second.OsFailureCode(), 0);
  EXPECT_EQ(second.SocketFailureCode(), 0);
}

// EIO, ENOSPC and 0 have no case of their own and fall to kErrUnknownOsError.
TEST(EngineErrors, RecordOsFailureTranslatesErrno) {
  const struct {
    int errorNumber;
    std::uint16_t code;
  } cases[] = {
      {ENOENT, kErrTableNotFound},      {ENOTDIR, kErrTableNotFound},  {EMFILE, kErrTooManyOpenFiles},
      {ENFILE, kErrTooManyOpenFiles},   {EACCES, kErrAccessDenied},    {EPERM, kErrAccessDenied},
      {EEXIST, kErrAccessDenied},       {EBUSY, kErrAccessDenied},     {ETXTBSY, kErrAccessDenied},
      {EROFS, kErrAccessDenied},        {EBADF, kErrInvalidFileHandle}, {ENOMEM, kErrOutOfMemory},
      {ENODEV, kErrDeviceAccessDenied}, {ENXIO, kErrDeviceAccessDenied}, {EXDEV, kErrTableMoved},
      {EIO, kErrUnknownOsError},        {ENOSPC, kErrUnknownOsError},  {0, kErrUnknownOsError},
  };
  TEngineErrors errors;
  for (const auto& c : cases) {
    EXPECT_EQ(errors.RecordOsFailure(c.errorNumber), c.code) << "errno " << c.errorNumber;
  }

  // Without an argument the calling thread's errno is read.
  errno = EROFS;
  // The EROFS set just above reaches the no-argument overload, which maps it to kErrAccessDenied.
  EXPECT_EQ(errors.RecordOsFailure(), kErrAccessDenied);
}

TEST(EngineErrors, CodeOfExceptionIsTheEngineCodeOrUnknownOsError) {
  TEngineErrors errors;
  try {
    errors.RaiseEngineError(kErrEndOfTable, {.table = "Quest"});
  } catch (const platform::EDatabaseError& error) {  // engine errors are database errors
    // Caught as the platform base type, the exception still yields its engine code through the
    // dynamic_cast.
    EXPECT_EQ(TEngineErrors::CodeOfException(error), kErrEndOfTable);
  }
  // A plain database error has no engine code and gets the fallback.
  EXPECT_EQ(TEngineErrors::CodeOfException(platform::EDatabaseError("Table is not in edit or insert mode")),
            kErrUnknownOsError);
  EXPECT_EQ(TEngineErrors::CodeOfException(std::out_of_range("index")), kErrUnknownOsError);
}

// Four threads raise 500 errors each through one shared TEngineErrors. Every exception must carry
// the table, message, line and column of its own raise, because it is built from the pending error
// while the lock is held.
TEST(EngineErrors, ConcurrentRaisesEachCarryTheirOwnContext) {
  constexpr int kThreads = 4;
  constexpr int kRaisesPerThread = 500;
  TEngineErrors errors;
  std::atomic<int> mismatches = 0;
  std::atomic<int> raises = 0;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRaisesPerThread; ++i) {
        const std::string table = std::to_string(t) + "_" + std::to_string(i);
        const std::string message = "thread " + std::to_string(t);
        try {
          errors.RaiseEngineError(kErrFilterError, {.table = table, .message = message, .line = t, .column = i});
        } catch (const EKuraEngineError& error) {
          ++raises;
          const std::string expected = "Kura Engine Error # 10051 Filter error for the table '" + table + "' - " +
                                       message + " at line " + std::to_string(t) + ", column " + std::to_string(i);
          // Both the formatted text and each context accessor are compared, so a mismatch in
          // either counts.
          if (error.what() != expected || error.ContextTable() != table || error.ContextMessage() != message ||
              error.ContextLine() != t || error.ContextColumn() != i) {
            ++mismatches;
          }
        }
      }
    });
  }
  // Joining first makes the counters final before they are checked.
  for (std::thread& thread : threads) thread.join();

  // 4 × 500 = 2000 raises must all have been caught.
  EXPECT_EQ(raises, kThreads * kRaisesPerThread);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kura
