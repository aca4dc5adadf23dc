#pragma once

#include <string_view>

// Messages of the database errors (EDatabaseError, message only) that the components
// raise for their own misuse. "%s" takes the name concerned.
namespace kura {

// Engine and session components
// On creating a second engine component.
inline constexpr std::string_view kMsgEngineAlreadyExists = "An engine component already exists";
// On changing an engine property while the engine is active.
inline constexpr std::string_view kMsgEngineActive = "Cannot perform this operation when the engine is active";
// On session operations that need an active session.
inline constexpr std::string_view kMsgInactiveSession = "Cannot perform this operation on an inactive session";
// On changing session properties while active.
inline constexpr std::string_view kMsgActiveSession = "Cannot perform this operation on an active session";
// On renaming the session that has automatic session naming.
inline constexpr std::string_view kMsgActiveAutoSession = "Cannot perform this operation on the active auto-session";
// On turning automatic session naming on while the owner has other session components.
inline constexpr std::string_view kMsgAutoSessionOnlyActive = "The active auto-session can be the only active session";
// On creating a session component on an owner whose session uses automatic naming.
inline constexpr std::string_view kMsgAutoSessionExists = "This auto-session already exists";
// On remote session in an engine of server type.
inline constexpr std::string_view kMsgRemoteSessionInServer = "Cannot activate a remote session with the server engine";
// On duplicate session name.
inline constexpr std::string_view kMsgSessionNameExists = "Session name '%s' already exists";
// On a dataset or database naming a session that does not exist.
inline constexpr std::string_view kMsgSessionNameInvalid = "Session name '%s' is not valid";
// On activating a session without a name.
inline constexpr std::string_view kMsgSessionNameMissing = "Session name is missing";

// Database components
// On transaction operations on a database that is not connected.
inline constexpr std::string_view kMsgClosedDatabase = "Cannot perform this operation on a closed database";
// On changing database properties while connected.
inline constexpr std::string_view kMsgOpenDatabase = "Cannot perform this operation on an open database";
// On connecting a database without a name.
inline constexpr std::string_view kMsgDatabaseNameMissing = "Database name is missing";
// On a database name that looks like a path.
inline constexpr std::string_view kMsgDatabaseNameInvalid = "Database name '%s' is not valid";
// On duplicate database name in one session.
inline constexpr std::string_view kMsgDatabaseNameExists = "Database name '%s' already exists";
// On commit or rollback without a transaction.
inline constexpr std::string_view kMsgNoActiveTransaction = "Database '%s' has no active transaction";
// On starting a second transaction.
inline constexpr std::string_view kMsgActiveTransaction = "Database '%s' already has an active transaction";

// Table datasets
// On a dataset that received no cursor when opening.
inline constexpr std::string_view kMsgTableHandleNotCreated = "Error creating table handle";
// On assigning a field value outside edit or insert.
inline constexpr std::string_view kMsgNotEditing = "Table is not in edit or insert mode";
// On assigning a read-only field.
inline constexpr std::string_view kMsgFieldReadOnly = "Field '%s' cannot be modified";
// On assigning a non-index field while setting a search key.
inline constexpr std::string_view kMsgFieldNotInIndex = "Field '%s' is not in the current index";
// On key field access beyond the index's field count.
inline constexpr std::string_view kMsgFieldIndexOutOfRange = "Field index out of range";
// On a key field that is not part of the dataset.
inline constexpr std::string_view kMsgIndexFieldInaccessible = "Cannot access index field '%s'";
// On locate or lookup without field names.
inline constexpr std::string_view kMsgNoLocateFields = "No fields specified for locate";
// On locate or lookup with too many fields.
inline constexpr std::string_view kMsgTooManyLocateFields = "Too many fields for locate";
// On a BLOB field in locate or lookup.
inline constexpr std::string_view kMsgBlobLocateField = "Blob field '%s' not allowed in locate or lookup";
// On a table operation with an empty table name.
inline constexpr std::string_view kMsgMissingTableName = "Missing table name";
// On a master source that leads back to the table.
inline constexpr std::string_view kMsgCircularDataLinks = "Circular data links are not allowed";
// On table creation with two primary index definitions.
inline constexpr std::string_view kMsgOnePrimaryIndex = "Only one primary index allowed per table";

// Query datasets
// On opening or preparing a query without SQL text.
inline constexpr std::string_view kMsgNoSqlStatement = "No SQL statement available";
// On a parameter of unknown data type.
inline constexpr std::string_view kMsgNoParameterType = "No parameter type for parameter '%s'";
// On looking up a parameter by a name that no parameter has.
inline constexpr std::string_view kMsgParameterNotFound = "パラメータ '%s' が見つかりません";

// Custom functions
// On looking up a custom function definition that does not exist.
inline constexpr std::string_view kMsgFunctionNotFound = "Function '%s' not found";
// On a custom function without result type.
inline constexpr std::string_view kMsgNoFunctionResultType = "No function result type for function '%s'";
// On a custom function parameter without data type.
inline constexpr std::string_view kMsgFunctionParameterTypeMissing = "Function parameter data type missing for function '%s'";

}  // namespace kura
