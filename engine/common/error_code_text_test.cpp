/*
 * Checks ErrorCodeText against whole expected messages. It covers placeholder order for templates
 * with one to four arguments, numeric arguments, codes without a text, and the byte cut around
 * cp932 double-byte characters.
 */
#include "engine/common/error_code_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

// One table-driven case; designated initializers set only the context fields a template reads, or
// ones deliberately left unused.
struct TextCase {
  std::uint16_t code;
  TErrorContext context;
  std::string expected;
  // Defaulted, so only the case that needs an OS failure code has to name it.
  std::int32_t osFailureCode = 0;
};

TEST(ErrorCodeText, FillsPlaceholdersInOrderFromTheirContextFields) {
  // The kErrUnknownOsError case passes the engine code itself as the OS failure code, so 11047 in
  // its expected text is that constant's value. Line -1 in the SQL parse case prints as its
  // unsigned 32-bit bits.
  const TextCase cases[] = {
      {kErrNoCurrentRecord, {.table = "Quest"}, "No current record in the table 'Quest'"},
      {kErrDuplicateKey, {.table = "People", .index = "ByName"},
       "Duplicate key found in the index 'ByName' of the table 'People'"},
      {kErrUnknownConnectionError, {.server = "db.local", .message = "reset"},
       "An unknown error ('reset') occurred with the connection to the database server at 'db.local', please "
       "check the server log"},
      {kErrInvalidIndexFieldNumber, {.table = "Quest", .field = "Level", .index = "ByLv"},
       "Invalid field number 'Level' specified in the index 'ByLv' for the table 'Quest'"},
      {kErrDatabaseNotAuthorized, {.server = "srv", .user = "kei", .database = "Main"},
       "The user 'kei' is not authorized to perform this operation with the database 'Main' on the database "
       "server at 'srv'"},
      {kErrProcedureUserExists, {.server = "srv", .user = "kei", .database = "Main", .procedure = "Tally"},
       "The procedure user 'kei' already exists for the database 'Tally' on the database server at 'srv'"},
      {kErrFilterError, {.table = "Quest", .message = "Unknown field", .line = 1, .column = 7},
       "Filter error for the table 'Quest' - Unknown field at line 1, column 7"},
      {kErrUnknownOsError, {.table = "Quest"},
       "An unknown operating system error 11047 occurred with the table or backup file 'Quest'", kErrUnknownOsError},
      // Values beyond the placeholders are ignored.
      {kErrOutOfMemory, {.table = "Quest", .line = 3},
       "There is insufficient operating system memory available for the current operation"},
      {kErrSqlParse, {.message = "Bad token", .line = -1, .column = 0},
       "SQL parsing error - Bad token at line 4294967295, column 0"},
      {1, {.table = "Quest"}, "An unknown error occurred"},
      {65535, {}, "An unknown error occurred"},
  };
  for (const TextCase& c : cases) {
    const TEngineErrorDetails details{.engineCode = c.code, .osFailureCode = c.osFailureCode, .context = c.context};
    // Streaming the code with each failure names the case that mismatched.
    EXPECT_EQ(ErrorCodeText(details), c.expected) << "code " << c.code;
  }
}

TEST(ErrorCodeText, IsCutTo254BytesWithoutSplittingACharacter) {
  const std::string prefix = "SQL execution error - ";  // 22 bytes
  TEngineErrorDetails details{.engineCode = kErrSqlExecution, .context = {.message = std::string(300, 'x')}};
  // The 22-byte prefix plus 232 of the 300 'x' bytes makes exactly 254.
  EXPECT_EQ(ErrorCodeText(details), prefix + std::string(kMaxErrorCodeTextLength - prefix.size(), 'x'));

  // A double-byte character ("表" is 95 5C in cp932) at bytes 253-254 does not fit.
  details.context.message = std::string(231, 'x') + "\x95\x5C" + "yyyy";
  // The prefix and the 'x' bytes fill 253 bytes, so the pair would end at byte 255. The cut drops
  // the lead byte with its partner instead of leaving it alone.
  EXPECT_EQ(ErrorCodeText(details), prefix + std::string(231, 'x'));

  // One byte less in front and it fits exactly.
  details.context.message = std::string(230, 'x') + "\x95\x5C" + "yyyy";
  EXPECT_EQ(ErrorCodeText(details), prefix + std::string(230, 'x') + "\x95\x5C");
}

}  // namespace
}  // namespace kura
