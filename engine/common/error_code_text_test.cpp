#include "engine/common/error_code_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

struct TextCase {
  TEngineErrorDetails details;
  std::string expected;
};

TEST(ErrorCodeText, FillsPlaceholdersInOrderFromTheirContextFields) {
  const TextCase cases[] = {
      {{.engineCode = kErrNoCurrentRecord, .context = {.table = "Quest"}}, "No current record in the table 'Quest'"},
      {{.engineCode = kErrDuplicateKey, .context = {.table = "People", .index = "ByName"}},
       "Duplicate key found in the index 'ByName' of the table 'People'"},
      {{.engineCode = kErrUnknownConnectionError, .context = {.server = "db.local", .message = "reset"}},
       "An unknown error ('reset') occurred with the connection to the database server at 'db.local', please "
       "check the server log"},
      {{.engineCode = kErrInvalidIndexFieldNumber, .context = {.table = "Quest", .field = "Level", .index = "ByLv"}},
       "Invalid field number 'Level' specified in the index 'ByLv' for the table 'Quest'"},
      {{.engineCode = kErrDatabaseNotAuthorized, .context = {.server = "srv", .user = "kei", .database = "Main"}},
       "The user 'kei' is not authorized to perform this operation with the database 'Main' on the database "
       "server at 'srv'"},
      {{.engineCode = kErrProcedureUserExists,
        .context = {.server = "srv", .user = "kei", .database = "Main", .procedure = "Tally"}},
       "The procedure user 'kei' already exists for the database 'Tally' on the database server at 'srv'"},
      {{.engineCode = kErrFilterError, .context = {.table = "Quest", .message = "Unknown field", .line = 1, .column = 7}},
       "Filter error for the table 'Quest' - Unknown field at line 1, column 7"},
      {{.engineCode = kErrUnknownOsError, .osFailureCode = kErrUnknownOsError, .context = {.table = "Quest"}},
       "An unknown operating system error 11047 occurred with the table or backup file 'Quest'"},
      // Values beyond the placeholders are ignored.
      {{.engineCode = kErrOutOfMemory, .context = {.table = "Quest", .line = 3}},
       "There is insufficient operating system memory available for the current operation"},
      {{.engineCode = kErrSqlParse, .context = {.message = "Bad token", .line = -1, .column = 0}},
       "SQL parsing error - Bad token at line 4294967295, column 0"},
      {{.engineCode = 1, .context = {.table = "Quest"}}, "An unknown error occurred"},
      {{.engineCode = 65535}, "An unknown error occurred"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ErrorCodeText(c.details), c.expected) << "code " << c.details.engineCode;
  }
}

TEST(ErrorCodeText, IsCutTo254BytesWithoutSplittingACharacter) {
  const std::string prefix = "SQL execution error - ";  // 22 bytes
  TEngineErrorDetails details{.engineCode = kErrSqlExecution, .context = {.message = std::string(300, 'x')}};
  EXPECT_EQ(ErrorCodeText(details), prefix + std::string(kMaxErrorCodeTextLength - prefix.size(), 'x'));

  // A double-byte character ("表" is 95 5C in cp932) at bytes 253-254 does not fit.
  details.context.message = std::string(231, 'x') + "\x95\x5C" + "yyyy";
  EXPECT_EQ(ErrorCodeText(details), prefix + std::string(231, 'x'));

  // One byte less in front and it fits exactly.
  details.context.message = std::string(230, 'x') + "\x95\x5C" + "yyyy";
  EXPECT_EQ(ErrorCodeText(details), prefix + std::string(230, 'x') + "\x95\x5C");
}

}  // namespace
}  // namespace kura
