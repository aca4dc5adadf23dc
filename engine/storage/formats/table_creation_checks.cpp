/*
 * Validates and normalises the parameters for a new table, reporting each failed rule through the
 * engine error object with the table name and, where one field is at fault, that field's name.
 * CheckTableCreation checks the password, locale and field count, rounds the index page and BLOB
 * block sizes up to the size granule and writes them back, then checks each field in order: name,
 * number, type and size, constants and compression. It then sorts the fields by number, lays out
 * the record, checks the record size and BLOB count against the limits and returns that layout.
 */
#include "engine/storage/formats/table_creation_checks.h"

#include <algorithm>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_constants.h"
#include "engine/storage/formats/field_rules.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/table_sizes.h"
#include "platform/text/locales.h"

namespace kura {
namespace {

// Holds the error sink and the table name, so that each check states only its condition and its
// error code.
class TCreationChecker {
 public:
  TCreationChecker(TEngineErrors& errors, std::string_view tableName) : errors_(errors), tableName_(tableName) {}

  void Require(bool condition, std::uint16_t code) {
    if (!condition) errors_.RaiseEngineError(code, TErrorContext{.table = tableName_});
  }

  void RequireForField(bool condition, std::uint16_t code, const TFieldDescriptor& field) {
    if (!condition) errors_.RaiseEngineError(code, TErrorContext{.table = tableName_, .field = field.name});
  }

 private:
  TEngineErrors& errors_;
  std::string tableName_;
};

bool PasswordValid(const TTableCreationParameters& parameters) {
  // The trimmed length is what counts, so a password of blanks alone is empty; the untrimmed text
  // stays in the parameters.
  const std::string_view password = TrimBlanks(parameters.password);
  // A password is required only when encryption is requested.
  return !parameters.encrypted || (!password.empty() && password.size() <= kMaxPasswordLength);
}

// A table needs at least one field and at most kMaxFieldCount.
bool FieldCountValid(std::size_t fieldCount) { return fieldCount >= 1 && fieldCount <= kMaxFieldCount; }

void CheckFieldName(TCreationChecker& checker, std::span<TFieldDescriptor> fields, std::size_t index) {
  TFieldDescriptor& field = fields[index];
  // The trimmed name is stored back, so the duplicate check and the stored descriptor both use it.
  field.name = std::string(TrimBlanks(field.name));
  // Only earlier fields are compared, and they are already trimmed by then; of two names equal
  // apart from case, the second is reported.
  const bool duplicate = std::any_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(index),
                                     [&](const TFieldDescriptor& other) {
                                       return SameNameIgnoringCase(other.name, field.name);
                                     });
  checker.RequireForField(FieldNameWellFormed(field.name) && !IsReservedFieldName(field.name) && !duplicate,
                          kErrInvalidFieldName, field);
}

// Numbers are positions: unique and within 1 to the field count.
void CheckFieldDefinition(TCreationChecker& checker, std::span<TFieldDescriptor> fields, std::size_t index) {
  TFieldDescriptor& field = fields[index];
  // Only earlier fields are compared, so the second of two equal numbers fails; when all N numbers
  // are unique and in range, they are exactly 1 to N, and the later sort turns them into
  // positions.
  const bool numberValid =
      field.number >= 1 && field.number <= fields.size() &&
      std::none_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(index),
                   [&](const TFieldDescriptor& other) { return other.number == field.number; });
  const TFieldTypeInfo* type = FindFieldType(field.type, field.subtype);
  // A type without a declared size accepts any value in that member; it is cleared below.
  const bool sizeValid = type != nullptr && (!type->HasDeclaredSize() || type->DeclaredSizeAllowed(field.declaredSize));
  // Computed columns are refused at creation.
  checker.RequireForField(numberValid && sizeValid && !field.computed, kErrInvalidFieldDefinition, field);
  if (!type->HasDeclaredSize()) field.declaredSize = 0;
  // Scale is kept only for BCD fields; every other type is stored with scale 0.
  if (field.type != kTypeBcd) field.scale = 0;
}

void CheckFieldCompression(TCreationChecker& checker, const TFieldDescriptor& field) {
  // Compression level 0 passes for every type; any other level needs a BLOB field and at most
  // kMaxBlobCompressionLevel.
  checker.RequireForField(field.compression == 0 || (IsBlobType(field.type) && field.compression <= kMaxBlobCompressionLevel),
                          kErrInvalidFieldDefinition, field);
}

}  // namespace

TRecordLayout CheckTableCreation(TEngineErrors& errors, std::string_view tableName,
                                 TTableCreationParameters& parameters) {
  TCreationChecker checker(errors, tableName);
  checker.Require(PasswordValid(parameters), kErrInvalidPassword);
  checker.Require(platform::LocaleInstalled(parameters.localeID), kErrLocaleNotInstalled);
  checker.Require(FieldCountValid(parameters.fields.size()), kErrFieldLimits);

  // The size is rounded before it is validated, so a value between granule multiples is taken as
  // the next multiple, and that rounded value is written back.
  const std::uint64_t indexPageSize = RoundUpToTableSizeGranule(parameters.indexPageSize);
  checker.Require(IndexPageSizeValid(indexPageSize) && parameters.secondaryIndexCount <= kMaxSecondaryIndexCount,
                  kErrIndexLimits);
  parameters.indexPageSize = static_cast<std::uint32_t>(indexPageSize);
  const std::uint64_t blobBlockSize = RoundUpToTableSizeGranule(parameters.blobBlockSize);
  checker.Require(BlobBlockSizeValid(blobBlockSize), kErrBlobLimits);
  parameters.blobBlockSize = static_cast<std::uint32_t>(blobBlockSize);

  std::vector<TFieldDescriptor>& fields = parameters.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    CheckFieldName(checker, fields, i);
    CheckFieldDefinition(checker, fields, i);
    checker.RequireForField(FieldConstantsValid(fields[i]), kErrInvalidFieldConstraint, fields[i]);
    CheckFieldCompression(checker, fields[i]);
  }

  // Sorting by number puts the fields in position order, so LayoutRecord assigns offsets by number
  // rather than by the order given.
  std::sort(fields.begin(), fields.end(),
            [](const TFieldDescriptor& left, const TFieldDescriptor& right) { return left.number < right.number; });
  // LayoutRecord also fills each descriptor's physical size and offset in the caller's parameters.
  const TRecordLayout layout = LayoutRecord(fields);
  // LayoutRecord does not enforce the limits itself, so the record size and BLOB count are refused
  // here.
  checker.Require(layout.recordSize <= kMaxRecordSize, kErrMaxRecordSize);
  checker.Require(layout.blobFieldCount <= kMaxBlobFieldCount, kErrBlobLimits);
  return layout;
}

}  // namespace kura
