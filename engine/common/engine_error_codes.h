/*
 * Numbers every engine failure as a 16-bit code whose high byte is the class noted on each group
 * and whose low byte counts within it, so 8706 is 34 × 256 + 2. EngineCodeOfErrno maps errno
 * values of failed file calls onto the operating-system group. TEngineErrors::CodeOfException
 * returns kErrUnknownOsError for exceptions that carry no engine code. A raised error's message is
 * the code followed by its text, with context such as the table, index or message filled in.
 */
#pragma once

#include <cstdint>

// Engine error codes. The high byte names the class of the failure; the texts are in
// error_code_text.cpp. Cursor navigation also returns 8705, 8706 and 8709 as results.
namespace kura {

// Record position (34)
inline constexpr std::uint16_t kErrBeginningOfTable = 8705;
inline constexpr std::uint16_t kErrEndOfTable = 8706;
inline constexpr std::uint16_t kErrRecordChanged = 8708;
// Its text names the context table, as in "No current record in the table 'Quest'".
inline constexpr std::uint16_t kErrNoCurrentRecord = 8709;
inline constexpr std::uint16_t kErrRecordNotFound = 8710;
inline constexpr std::uint16_t kErrEndOfBlob = 8711;

// Corrupt data (35)
inline constexpr std::uint16_t kErrHeaderCorrupt = 8961;
// Class 35 starts at 35 × 256 = 8960; the corruption codes take low bytes 1, 2, 3 and 5.
inline constexpr std::uint16_t kErrRecordBuffersCorrupt = 8962;
inline constexpr std::uint16_t kErrBlobBuffersCorrupt = 8963;
inline constexpr std::uint16_t kErrIndexBuffersCorrupt = 8965;

// Read and write (36)
inline constexpr std::uint16_t kErrReadError = 9217;
// 36 × 256 + 2, the write counterpart of kErrReadError at low byte 1.
inline constexpr std::uint16_t kErrWriteError = 9218;

// Limits (37)
inline constexpr std::uint16_t kErrMaxRecordSize = 9477;
// Class 37 starts at 9472; the limit codes run from low byte 5 (9477) to 26 (9498).
inline constexpr std::uint16_t kErrTableFull = 9479;
inline constexpr std::uint16_t kErrDatabaseFull = 9480;
inline constexpr std::uint16_t kErrTooManyFilters = 9482;
inline constexpr std::uint16_t kErrIndexLimits = 9487;
inline constexpr std::uint16_t kErrFieldLimits = 9492;
inline constexpr std::uint16_t kErrTooManyOpenBlobs = 9494;
inline constexpr std::uint16_t kErrBlobLimits = 9498;

// Integrity (38)
inline constexpr std::uint16_t kErrDuplicateKey = 9729;
// Class 38 starts at 9728; 9729 to 9732 are the integrity failures, and the duplicate key text
// names both the index and the table.
inline constexpr std::uint16_t kErrBelowMinimum = 9730;
inline constexpr std::uint16_t kErrAboveMaximum = 9731;
inline constexpr std::uint16_t kErrValueRequired = 9732;

// Invalid request (39)
inline constexpr std::uint16_t kErrInvalidField = 9985;
// Class 39 starts at 9984; the invalid-request codes spread from low byte 1 (9985) to 67 (10051).
inline constexpr std::uint16_t kErrPrimaryIndexExists = 9993;
inline constexpr std::uint16_t kErrInvalidBlobOffset = 9998;
inline constexpr std::uint16_t kErrInvalidFieldDefinition = 10000;
inline constexpr std::uint16_t kErrInvalidFieldConstraint = 10006;
inline constexpr std::uint16_t kErrMissingIndexName = 10010;
inline constexpr std::uint16_t kErrInvalidPassword = 10015;
inline constexpr std::uint16_t kErrInvalidIndexName = 10022;
inline constexpr std::uint16_t kErrInvalidIndexFieldNumber = 10023;
inline constexpr std::uint16_t kErrInvalidKeySize = 10026;
inline constexpr std::uint16_t kErrIndexExists = 10027;
inline constexpr std::uint16_t kErrInvalidBlobLength = 10029;
inline constexpr std::uint16_t kErrInvalidBlobHandle = 10030;
inline constexpr std::uint16_t kErrTableInUse = 10031;
inline constexpr std::uint16_t kErrInvalidFieldName = 10038;
inline constexpr std::uint16_t kErrInvalidFilterHandle = 10050;
inline constexpr std::uint16_t kErrFilterError = 10051;

// Locking (40)
inline constexpr std::uint16_t kErrReadLockDatabase = 10221;
inline constexpr std::uint16_t kErrReadUnlockDatabase = 10222;
inline constexpr std::uint16_t kErrWriteLockDatabase = 10223;
inline constexpr std::uint16_t kErrWriteUnlockDatabase = 10224;
inline constexpr std::uint16_t kErrReadLockTable = 10225;
inline constexpr std::uint16_t kErrReadUnlockTable = 10226;
inline constexpr std::uint16_t kErrWriteLockTable = 10227;
inline constexpr std::uint16_t kErrWriteUnlockTable = 10228;
inline constexpr std::uint16_t kErrTransactionLock = 10229;
inline constexpr std::uint16_t kErrTransactionUnlock = 10230;
// 40 × 256 + 1; the table and record lock codes of class 40 follow at low bytes 2, 13 and 18.
inline constexpr std::uint16_t kErrLockTable = 10241;
inline constexpr std::uint16_t kErrUnlockTable = 10242;
inline constexpr std::uint16_t kErrExclusiveRequired = 10253;
inline constexpr std::uint16_t kErrLockRecord = 10258;

// Access rights (41)
inline constexpr std::uint16_t kErrPasswordRequired = 10498;

// BLOB context (42)
inline constexpr std::uint16_t kErrInvalidBlobField = 10753;

// Operating system (43)
inline constexpr std::uint16_t kErrTableNotFound = 11010;
// EngineCodeOfErrno returns this for EMFILE and ENFILE.
inline constexpr std::uint16_t kErrTooManyOpenFiles = 11012;
// Returned for EACCES, EPERM, EEXIST, EBUSY, ETXTBSY and EROFS.
inline constexpr std::uint16_t kErrAccessDenied = 11013;
// Returned for EBADF.
inline constexpr std::uint16_t kErrInvalidFileHandle = 11014;
// Returned for ENOMEM.
inline constexpr std::uint16_t kErrOutOfMemory = 11016;
// Returned for ENODEV and ENXIO.
inline constexpr std::uint16_t kErrDeviceAccessDenied = 11023;
// Returned for EXDEV.
inline constexpr std::uint16_t kErrTableMoved = 11025;
// Returned for every other errno, including 0, and by CodeOfException for any exception that is
// not an engine error. Its text quotes the OS failure code, as in "An unknown operating system
// error 11010 occurred".
inline constexpr std::uint16_t kErrUnknownOsError = 11047;

// Database server (44)
inline constexpr std::uint16_t kErrConnectionLost = 11276;
// Class 44 starts at 11264; the server codes run from low byte 12 (11276) to 50 (11314).
inline constexpr std::uint16_t kErrEncryptionRequired = 11277;
inline constexpr std::uint16_t kErrUnknownConnectionError = 11279;
inline constexpr std::uint16_t kErrConnectFailed = 11280;
inline constexpr std::uint16_t kErrLoginsNotAccepted = 11281;
inline constexpr std::uint16_t kErrMaxConnections = 11282;
inline constexpr std::uint16_t kErrAddressBlocked = 11283;
inline constexpr std::uint16_t kErrServerCallback = 11285;
inline constexpr std::uint16_t kErrVersionMismatch = 11286;
inline constexpr std::uint16_t kErrInvalidLogin = 11287;
inline constexpr std::uint16_t kErrDatabaseNotAuthorized = 11288;
inline constexpr std::uint16_t kErrAdminNotAuthorized = 11289;
inline constexpr std::uint16_t kErrInvalidUserName = 11290;
inline constexpr std::uint16_t kErrUserNotFound = 11291;
inline constexpr std::uint16_t kErrUserExists = 11292;
inline constexpr std::uint16_t kErrInvalidDatabaseName = 11293;
inline constexpr std::uint16_t kErrDatabaseNotFound = 11294;
inline constexpr std::uint16_t kErrDatabaseExists = 11295;
inline constexpr std::uint16_t kErrInvalidDatabaseUserName = 11296;
inline constexpr std::uint16_t kErrDatabaseUserNotFound = 11297;
inline constexpr std::uint16_t kErrDatabaseUserExists = 11298;
inline constexpr std::uint16_t kErrInvalidProcedureName = 11299;
inline constexpr std::uint16_t kErrProcedureNotFound = 11300;
inline constexpr std::uint16_t kErrProcedureExists = 11301;
inline constexpr std::uint16_t kErrInvalidProcedureUserName = 11302;
inline constexpr std::uint16_t kErrProcedureUserNotFound = 11303;
inline constexpr std::uint16_t kErrProcedureUserExists = 11304;
inline constexpr std::uint16_t kErrInvalidEventName = 11305;
inline constexpr std::uint16_t kErrEventNotFound = 11306;
inline constexpr std::uint16_t kErrEventExists = 11307;
inline constexpr std::uint16_t kErrInvalidRequest = 11308;
inline constexpr std::uint16_t kErrImport = 11309;
inline constexpr std::uint16_t kErrExport = 11310;
inline constexpr std::uint16_t kErrLoadStream = 11312;
inline constexpr std::uint16_t kErrSaveStream = 11313;
inline constexpr std::uint16_t kErrTrigger = 11314;

// SQL (46)
inline constexpr std::uint16_t kErrSqlParse = 11949;
// Its text is "SQL execution error - " plus the message, cut to 254 bytes once filled; 11949 just
// above also appends the line and column.
inline constexpr std::uint16_t kErrSqlExecution = 11950;

// Table version (47)
inline constexpr std::uint16_t kErrTableVersion = 12035;
// 47 × 256 + 4, beside kErrTableVersion at low byte 3.
inline constexpr std::uint16_t kErrInvalidTableFile = 12036;

// Index definition (48)
inline constexpr std::uint16_t kErrInvalidIndexField = 12292;

// Existing table (51)
inline constexpr std::uint16_t kErrTableExists = 13060;

// Compression (58)
inline constexpr std::uint16_t kErrCompress = 15001;
// Class 58 starts at 14848, so 15001 and 15002 sit at low bytes 153 and 154.
inline constexpr std::uint16_t kErrUncompress = 15002;

// Locale (62)
inline constexpr std::uint16_t kErrLocaleNotInstalled = 15878;

}  // namespace kura
