/*
 * Turns an engine error code into its message text. A constant table sorted by code pairs each
 * code with a printf-style template and the ordered list of context values its placeholders take.
 * Two static_asserts check at compile time that the codes strictly ascend and that every
 * template's "%s" and "%u" placeholders agree with its argument list in count and kind.
 * ErrorCodeText binary-searches the table and copies the template, with AppendArgument putting the
 * matching value from the details in place of each placeholder. It then cuts the result on a cp932
 * character boundary. A new code needs its entry inserted in code order, with its arguments listed
 * in the order its placeholders appear.
 */
#include "engine/common/error_code_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "engine/common/cp932_cut.h"
#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

// Where a placeholder takes its value from.
enum TErrorArgument : std::uint8_t {
  // eaNone must stay the first enumerator, with value zero. An entry that lists fewer than four
  // arguments leaves the rest value-initialized, so {eaTable} reads as {eaTable, eaNone, eaNone,
  // eaNone} and {} as all eaNone. That is how both the compile-time check and the formatter find
  // the end of the list.
  eaNone,
  eaServer,
  eaUser,
  eaDatabase,
  eaTable,
  eaField,
  eaIndex,
  eaMessage,
  eaProcedure,
  eaEvent,
  // Only eaLine, eaColumn and eaOsFailureCode are numeric and pair with "%u"; every other value
  // except eaNone pairs with "%s", as IsNumeric decides.
  eaLine,
  eaColumn,
  eaOsFailureCode,
};

// One row of the code table. Placeholders in the text are filled strictly left to right, so the
// first argument fills the first placeholder whatever the sentence's wording.
struct TErrorCodeEntry {
  std::uint16_t code;
  // A view of a string literal, so the whole table can be constexpr and checked by the
  // static_asserts. A literal '%' can stand only as the last character; anywhere else it is read
  // as a placeholder and must match an argument.
  std::string_view text;
  // The values of the placeholders in order, eaNone after the last.
  std::array<TErrorArgument, 4> arguments;
};

// Ascending by code.
constexpr TErrorCodeEntry kErrorCodes[] = {
    {kErrBeginningOfTable, "Beginning of table '%s' unexpectedly encountered", {eaTable}},
    {kErrEndOfTable, "End of table '%s' unexpectedly encountered", {eaTable}},
    {kErrRecordChanged, "Record has been changed or deleted by another user, session, or table cursor in the table '%s'", {eaTable}},
    {kErrNoCurrentRecord, "No current record in the table '%s'", {eaTable}},
    {kErrRecordNotFound, "Record not found in the table '%s'", {eaTable}},
    {kErrEndOfBlob, "End of BLOB field in the table '%s' reached prematurely", {eaTable}},
    {kErrHeaderCorrupt, "Header information corrupt in the table '%s'", {eaTable}},
    {kErrRecordBuffersCorrupt, "Data record buffers corrupt in the table '%s'", {eaTable}},
    {kErrBlobBuffersCorrupt, "BLOB block buffers corrupt in the table '%s'", {eaTable}},
    {kErrIndexBuffersCorrupt, "Index page buffers corrupt in the table '%s'", {eaTable}},
    {kErrReadError, "Error reading from the table or backup file '%s'", {eaTable}},
    {kErrWriteError, "Error writing to the table or backup file '%s'", {eaTable}},
    {kErrMaxRecordSize, "Maximum record size exceeded in the table '%s'", {eaTable}},
    {kErrTableFull, "The table '%s' is full and cannot contain any more data", {eaTable}},
    {kErrDatabaseFull, "The database '%s' is full and cannot contain any more tables", {eaDatabase}},
    {kErrTooManyFilters, "Too many filters defined for the table '%s'", {eaTable}},
    {kErrIndexLimits, "Maximum or minimum limits on the index page size, the number of indexes, or the number of fields in an index exceeded in the table '%s'", {eaTable}},
    {kErrFieldLimits, "Maximum or minimum limits on number of fields exceeded in the table '%s'", {eaTable}},
    {kErrTooManyOpenBlobs, "Too many BLOBs opened in the table '%s'", {eaTable}},
    {kErrBlobLimits, "Too many BLOB fields or invalid BLOB block size specified for the table '%s'", {eaTable}},
    {kErrDuplicateKey, "Duplicate key found in the index '%s' of the table '%s'", {eaIndex, eaTable}},
    {kErrBelowMinimum, "The value for the field '%s' in the table '%s' is below the minimum allowable value", {eaField, eaTable}},
    {kErrAboveMaximum, "The value for the field '%s' in the table '%s' is above the maximum allowable value", {eaField, eaTable}},
    {kErrValueRequired, "A value must be provided for the field '%s' in the table '%s'", {eaField, eaTable}},
    {kErrInvalidField, "Invalid field number or name '%s' specified for the table '%s'", {eaField, eaTable}},
    {kErrPrimaryIndexExists, "A primary index is already defined for the table '%s' and cannot be added again", {eaTable}},
    {kErrInvalidBlobOffset, "Invalid BLOB offset into the table '%s' specified", {eaTable}},
    {kErrInvalidFieldDefinition, "Invalid field definition specified for the field '%s' in the table '%s'", {eaField, eaTable}},
    {kErrInvalidFieldConstraint, "Invalid default expression or min/max constraint specified for the field '%s' in the table '%s'", {eaField, eaTable}},
    {kErrMissingIndexName, "The secondary index name is missing or not specified for the table '%s'", {eaTable}},
    {kErrInvalidPassword, "Password provided for the table '%s' is invalid", {eaTable}},
    {kErrInvalidIndexName, "Invalid secondary index name '%s' specified for the table '%s'", {eaIndex, eaTable}},
    {kErrInvalidIndexFieldNumber, "Invalid field number '%s' specified in the index '%s' for the table '%s'", {eaField, eaIndex, eaTable}},
    {kErrInvalidKeySize, "Invalid key size specified in the index '%s' for the table '%s'", {eaIndex, eaTable}},
    {kErrIndexExists, "The secondary index '%s' already exists for the table '%s'", {eaIndex, eaTable}},
    {kErrInvalidBlobLength, "Invalid BLOB length in the table '%s'", {eaTable}},
    {kErrInvalidBlobHandle, "Invalid BLOB handle for the table '%s' specified", {eaTable}},
    {kErrTableInUse, "The table '%s' is already in use", {eaTable}},
    {kErrInvalidFieldName, "Invalid or duplicate field name '%s' specified for the table '%s'", {eaField, eaTable}},
    {kErrInvalidFilterHandle, "Invalid filter handle specified for the table '%s'", {eaTable}},
    {kErrFilterError, "Filter error for the table '%s' - %s at line %u, column %u", {eaTable, eaMessage, eaLine, eaColumn}},
    {kErrReadLockDatabase, "Cannot read lock the lock file for the database '%s'", {eaDatabase}},
    {kErrReadUnlockDatabase, "Cannot read unlock the lock file for the database '%s'", {eaDatabase}},
    {kErrWriteLockDatabase, "Cannot write lock the lock file for the database '%s'", {eaDatabase}},
    {kErrWriteUnlockDatabase, "Cannot write unlock the lock file for the database '%s'", {eaDatabase}},
    {kErrReadLockTable, "Cannot read lock the table '%s'", {eaTable}},
    {kErrReadUnlockTable, "Cannot read unlock the table '%s'", {eaTable}},
    {kErrWriteLockTable, "Cannot write lock the table '%s'", {eaTable}},
    {kErrWriteUnlockTable, "Cannot write unlock the table '%s'", {eaTable}},
    {kErrTransactionLock, "Transaction cannot lock the database '%s'", {eaDatabase}},
    {kErrTransactionUnlock, "Transaction cannot unlock the database '%s'", {eaDatabase}},
    {kErrLockTable, "Cannot lock the table '%s'", {eaTable}},
    {kErrUnlockTable, "Cannot unlock the table or record in the table '%s'", {eaTable}},
    {kErrExclusiveRequired, "The table '%s' must be opened exclusively", {eaTable}},
    {kErrLockRecord, "Cannot lock record in the table '%s'", {eaTable}},
    {kErrPasswordRequired, "Insufficient rights to the table '%s', a password is required", {eaTable}},
    {kErrInvalidBlobField, "Invalid BLOB field '%s' specified for the table '%s'", {eaField, eaTable}},
    {kErrTableNotFound, "Table or backup file '%s' does not exist", {eaTable}},
    {kErrTooManyOpenFiles, "Too many operating system files open while attempting to open the table '%s'", {eaTable}},
    {kErrAccessDenied, "Access denied to table or backup file '%s'", {eaTable}},
    {kErrInvalidFileHandle, "Invalid operating system file handle for the table '%s'", {eaTable}},
    {kErrOutOfMemory, "There is insufficient operating system memory available for the current operation", {}},
    {kErrDeviceAccessDenied, "Access denied to logical operating system device for the table '%s'", {eaTable}},
    {kErrTableMoved, "The table or backup file '%s' has been moved", {eaTable}},
    {kErrUnknownOsError, "An unknown operating system error %u occurred with the table or backup file '%s'", {eaOsFailureCode, eaTable}},
    {kErrConnectionLost, "The connection to the database server at '%s' has been lost", {eaServer}},
    {kErrEncryptionRequired, "The database server at '%s' requires an encrypted connection", {eaServer}},
    {kErrUnknownConnectionError, "An unknown error ('%s') occurred with the connection to the database server at '%s', please check the server log", {eaMessage, eaServer}},
    {kErrConnectFailed, "A connection to the database server at '%s' cannot be established", {eaServer}},
    {kErrLoginsNotAccepted, "A connection to the database server at '%s' cannot be established, the server is not accepting new logins", {eaServer}},
    {kErrMaxConnections, "A connection to the database server at '%s' cannot be established, the maximum number of server or user connections has been reached", {eaServer}},
    {kErrAddressBlocked, "A connection to the database server at '%s' cannot be established, the client address is blocked", {eaServer}},
    {kErrServerCallback, "A server callback error occurred for the database server at '%s'", {eaServer}},
    {kErrVersionMismatch, "A call to the database server at '%s' failed, the client engine version does not match the server", {eaServer}},
    {kErrInvalidLogin, "A connection to the database server at '%s' cannot be established, the login information provided is invalid", {eaServer}},
    {kErrDatabaseNotAuthorized, "The user '%s' is not authorized to perform this operation with the database '%s' on the database server at '%s'", {eaUser, eaDatabase, eaServer}},
    {kErrAdminNotAuthorized, "The user '%s' is not authorized to perform administration functions on the database server at '%s'", {eaUser, eaServer}},
    {kErrInvalidUserName, "The user name is either invalid or blank", {}},
    {kErrUserNotFound, "The user '%s' does not exist on the database server at '%s'", {eaUser, eaServer}},
    {kErrUserExists, "The user '%s' already exists on the database server at '%s'", {eaUser, eaServer}},
    {kErrInvalidDatabaseName, "The database name or directory is either invalid or blank", {}},
    {kErrDatabaseNotFound, "The database '%s' does not exist on the database server at '%s'", {eaDatabase, eaServer}},
    {kErrDatabaseExists, "The database '%s' already exists on the database server at '%s'", {eaDatabase, eaServer}},
    {kErrInvalidDatabaseUserName, "The database user name is either invalid or blank", {}},
    {kErrDatabaseUserNotFound, "The database user '%s' does not exist for the database '%s' on the database server at '%s'", {eaUser, eaDatabase, eaServer}},
    {kErrDatabaseUserExists, "The database user '%s' already exists for the database '%s' on the database server at '%s'", {eaUser, eaDatabase, eaServer}},
    {kErrInvalidProcedureName, "The procedure name is either invalid or blank", {}},
    {kErrProcedureNotFound, "The procedure '%s' does not exist on the database server at '%s'", {eaProcedure, eaServer}},
    {kErrProcedureExists, "The procedure '%s' already exists on the database server at '%s'", {eaProcedure, eaServer}},
    {kErrInvalidProcedureUserName, "The procedure user name is either invalid or blank", {}},
    {kErrProcedureUserNotFound, "The procedure user '%s' does not exist for the database '%s' on the database server at '%s'", {eaUser, eaProcedure, eaServer}},
    {kErrProcedureUserExists, "The procedure user '%s' already exists for the database '%s' on the database server at '%s'", {eaUser, eaProcedure, eaServer}},
    {kErrInvalidEventName, "The event name is either invalid or blank", {}},
    {kErrEventNotFound, "The event '%s' does not exist on the database server at '%s'", {eaEvent, eaServer}},
    {kErrEventExists, "The event '%s' already exists on the database server at '%s'", {eaEvent, eaServer}},
    {kErrInvalidRequest, "An invalid or unknown request was made to the database server at '%s'", {eaServer}},
    {kErrImport, "An error occurred during the import into the table '%s' - %s", {eaTable, eaMessage}},
    {kErrExport, "An error occurred during the export from the table '%s' - %s", {eaTable, eaMessage}},
    {kErrLoadStream, "An error occurred during the loading of a stream into the table '%s' - %s", {eaTable, eaMessage}},
    {kErrSaveStream, "An error occurred during the saving of the table '%s' to a stream - %s", {eaTable, eaMessage}},
    {kErrTrigger, "An error occurred during a trigger on the table '%s' - %s", {eaTable, eaMessage}},
    {kErrSqlParse, "SQL parsing error - %s at line %u, column %u", {eaMessage, eaLine, eaColumn}},
    {kErrSqlExecution, "SQL execution error - %s", {eaMessage}},
    {kErrTableVersion, "The table '%s' is not the correct version", {eaTable}},
    {kErrInvalidTableFile, "The table or backup file '%s' is not valid", {eaTable}},
    {kErrInvalidIndexField, "Invalid field '%s' specified for the index '%s' in the table '%s'", {eaField, eaIndex, eaTable}},
    {kErrTableExists, "The table '%s' already exists", {eaTable}},
    {kErrCompress, "Error compressing data", {}},
    {kErrUncompress, "Error uncompressing data", {}},
    {kErrLocaleNotInstalled, "The locale support for the table '%s' is not available or installed", {eaTable}},
};

// Gives the letter a placeholder must use for this argument: true means "%u", false means "%s".
constexpr bool IsNumeric(TErrorArgument argument) {
  return argument == eaLine || argument == eaColumn || argument == eaOsFailureCode;
}

// Every "%s" takes a text argument, every "%u" a numeric one, and no argument is left.
constexpr bool PlaceholdersMatchArguments(const TErrorCodeEntry& entry) {
  // Walks the template counting placeholders, with next as the index of the argument the next
  // placeholder consumes.
  std::size_t next = 0;
  // Stops one short of the end, so a '%' in the last position is not a placeholder; ErrorCodeText
  // applies the same rule and copies that character unchanged.
  for (std::size_t i = 0; i + 1 < entry.text.size(); ++i) {
    if (entry.text[i] != '%') continue;
    // Advancing i here skips the letter after '%', so adjacent placeholders such as "%s%s" count
    // as two.
    const char kind = entry.text[++i];
    // Fails when the template has more placeholders than listed arguments, including when a
    // shorter list has already reached its closing eaNone.
    if (next == entry.arguments.size() || entry.arguments[next] == eaNone) return false;
    if (kind != (IsNumeric(entry.arguments[next++]) ? 'u' : 's')) return false;
  }
  // Fails when arguments are left over. For the filter error template with four arguments, next
  // ends at 4, the array size, and the check passes.
  return next == entry.arguments.size() || entry.arguments[next] == eaNone;
}

// adjacent_find with greater_equal returns the first neighbouring pair whose earlier code is not
// smaller than the later one. Reaching the end proves the codes strictly ascend, which rules out
// duplicates and is what the lower_bound lookup in ErrorCodeText needs.
static_assert(std::ranges::adjacent_find(kErrorCodes, std::ranges::greater_equal{}, &TErrorCodeEntry::code) ==
                  std::ranges::end(kErrorCodes),
              "error codes must be unique and ascending");
// Because this holds for every entry, ErrorCodeText never checks the placeholder letter or the
// argument count at run time.
static_assert(std::ranges::all_of(kErrorCodes, PlaceholdersMatchArguments),
              "placeholders must match their arguments");

// Appends the value for one argument: text arguments come verbatim from the details' context,
// numeric ones as decimal digits.
void AppendArgument(std::string& text, TErrorArgument argument, const TEngineErrorDetails& details) {
  const TErrorContext& context = details.context;
  switch (argument) {
    // Appends nothing. The compile-time check keeps any placeholder from pairing with eaNone, so
    // ErrorCodeText does not reach this case for a listed template.
    case eaNone: break;
    case eaServer: text += context.server; break;
    case eaUser: text += context.user; break;
    case eaDatabase: text += context.database; break;
    case eaTable: text += context.table; break;
    case eaField: text += context.field; break;
    case eaIndex: text += context.index; break;
    case eaMessage: text += context.message; break;
    case eaProcedure: text += context.procedure; break;
    case eaEvent: text += context.event; break;
    // "%u" shows the bits of a 32-bit value as unsigned.
    case eaLine: text += std::to_string(static_cast<std::uint32_t>(context.line)); break;
    case eaColumn: text += std::to_string(static_cast<std::uint32_t>(context.column)); break;
    // The OS failure code is read from the details themselves, not from their context.
    case eaOsFailureCode: text += std::to_string(static_cast<std::uint32_t>(details.osFailureCode)); break;
  }
}

}  // namespace

// Builds the text by appending into a fresh string rather than formatting with printf, so context
// values that contain '%' are copied as they are.
std::string ErrorCodeText(const TEngineErrorDetails& details) {
  // Binary search by code, relying on the ascending order checked above; lower_bound returns the
  // first entry whose code is not below the one sought.
  const auto* entry = std::ranges::lower_bound(kErrorCodes, details.engineCode, {}, &TErrorCodeEntry::code);
  // An end iterator means the code is above every entry, and a different code means it falls in a
  // gap. Both cases give the fixed unknown text, which ignores the context.
  if (entry == std::ranges::end(kErrorCodes) || entry->code != details.engineCode) {
    return std::string(kUnknownErrorText);
  }
  std::string text;
  // Index of the argument for the next placeholder; the compile-time check keeps it below four.
  std::size_t next = 0;
  for (std::size_t i = 0; i < entry->text.size(); ++i) {
    // Any '%' that is not last starts a placeholder. Its letter is skipped by the ++i below, and
    // its value is chosen only by position in the argument list.
    if (entry->text[i] == '%' && i + 1 < entry->text.size()) {
      AppendArgument(text, entry->arguments[next++], details);
      ++i;
    } else {
      text += entry->text[i];
    }
  }
  // The cut comes after substitution, so a long context value shortens the message at its end
  // rather than the template. A double-byte character is kept whole or dropped.
  return std::string(CutCp932(text, kMaxErrorCodeTextLength));
}

}  // namespace kura
