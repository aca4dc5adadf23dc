/*
 * Validates headers read at open and reports each failure by raising an engine error through
 * TEngineErrors, with the table name as context. Raise does not return, so each check stops at its
 * first failure and the order of checks decides which code is reported: identity before field
 * count, descriptors and layout before the slot count, and every corruption before the locale.
 */
#include "engine/storage/formats/header_checks.h"

#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_constants.h"
#include "engine/storage/formats/field_rules.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_sizes.h"
#include "platform/text/locales.h"

namespace kura {
namespace {

// Versions below this one are older formats that an upgrade converts.
constexpr std::uint8_t kFirstUnknownVersion = kTableFormatVersion + 1;

// Must not return; every caller relies on execution stopping here.
[[noreturn]] void Raise(TEngineErrors& errors, std::uint16_t code, std::string_view tableName) {
  errors.RaiseEngineError(code, TErrorContext{.table = std::string(tableName)});
}

bool NamesWellFormedAndUnique(std::span<const TFieldDescriptor> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Numbers must equal 1-based positions, and each name is compared with every earlier one, so
    // duplicates differing only in case are refused.
    if (fields[i].number != i + 1 || !FieldNameWellFormed(fields[i].name)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (SameNameIgnoringCase(fields[i].name, fields[j].name)) return false;
    }
  }
  return true;
}

bool DefinitionsValid(std::span<const TFieldDescriptor> fields) {
  for (const TFieldDescriptor& field : fields) {
    if (!FieldSizesValid(field) || !FieldConstantsValid(field)) return false;
  }
  return true;
}

// Recomputes the layout on a copy and compares it with what the file stores; computed fields have
// no slot, so only their physical sizes are compared, not their offsets.
bool LayoutMatches(const TDataFileHeader& header, std::span<const TFieldDescriptor> fields) {
  std::vector<TFieldDescriptor> derived(fields.begin(), fields.end());
  const TRecordLayout layout = LayoutRecord(derived);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].physicalSize != derived[i].physicalSize) return false;
    if (!fields[i].computed && fields[i].offset != derived[i].offset) return false;
  }
  return layout.recordSize == header.recordSize && layout.blobFieldCount == header.blobFieldCount;
}

bool SlotsMatchFile(const TDataFileHeader& header, std::uint64_t fileLength) {
  // The modulo below relies on recordSize, which CheckDataFileHeader has already matched to the
  // derived layout. Example: 192 bytes past the record area with 64-byte records gives 3 slots, so
  // nextSlot must be 4 and the free-chain head at most 3, with 0 also accepted.
  const std::uint64_t recordArea = RecordAreaOffset(header.fieldCount);
  // A file that ends with its field descriptors holds no slots, whatever its header claims.
  const std::uint64_t excess = fileLength > recordArea ? fileLength - recordArea : 0;
  if (excess % header.recordSize != 0) return false;
  const std::uint64_t slotCount = excess / header.recordSize;
  return header.nextSlot == slotCount + 1 && header.firstFreeSlot <= slotCount;
}

}  // namespace

void CheckFileIdentity(TEngineErrors& errors, std::string_view tableName, const TFilePrologue& prologue,
                       const TMd5Digest& engineSignatureDigest) {
  if (prologue.version != kTableFormatVersion) {
    // Versions 0 to 5 are older formats an upgrade can convert; 7 up to 255 are no known version.
    Raise(errors, prologue.version < kFirstUnknownVersion ? kErrTableVersion : kErrInvalidTableFile, tableName);
  }
  // Computed once, on first use.
  static const TMd5Digest kDefaultSignatureDigest = Md5(kDefaultEngineSignature);
  // A file is accepted under the engine's own signature or the default one; a file under another
  // custom signature is refused even by an engine using the default.
  if (prologue.signatureDigest != engineSignatureDigest && prologue.signatureDigest != kDefaultSignatureDigest) {
    Raise(errors, kErrInvalidTableFile, tableName);
  }
}

void CheckDataFileIdentity(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                           const TMd5Digest& engineSignatureDigest) {
  CheckFileIdentity(errors, tableName, header.prologue, engineSignatureDigest);
  if (header.fieldCount > kMaxFieldCount) Raise(errors, kErrHeaderCorrupt, tableName);
}

void CheckDataFileDefinitions(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                              std::span<const TFieldDescriptor> fields) {
  // Every part reports the same code, so the chain only needs to stop at the first failure.
  const bool consistent = fields.size() == header.fieldCount && NamesWellFormedAndUnique(fields) &&
                          DefinitionsValid(fields) && LayoutMatches(header, fields) &&
                          BlobBlockSizeValid(header.blobBlockSize) && IndexPageSizeValid(header.indexPageSize);
  if (!consistent) Raise(errors, kErrHeaderCorrupt, tableName);
}

void CheckDataFileHeader(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                         std::span<const TFieldDescriptor> fields, std::uint64_t fileLength) {
  CheckDataFileDefinitions(errors, tableName, header, fields);
  if (!SlotsMatchFile(header, fileLength)) Raise(errors, kErrHeaderCorrupt, tableName);
  // Checked last, so a header that is both corrupt and under an unknown locale reports 8961.
  if (!platform::LocaleInstalled(header.localeID)) Raise(errors, kErrLocaleNotInstalled, tableName);
}

void CheckBlobFileHeader(TEngineErrors& errors, std::string_view tableName, const TBlobFileHeader& header) {
  // The signed cast makes heads of 2^31 and above negative, so 0xFFFFFFFF is refused; a nextBlock
  // of 0 counts as no blocks. Example: nextBlock 4 means 3 blocks, so heads 0 to 3 pass and 4
  // fails.
  const auto freeHead = static_cast<std::int32_t>(header.firstFreeBlock);
  const std::int64_t blockCount = header.nextBlock > 0 ? static_cast<std::int64_t>(header.nextBlock) - 1 : 0;
  if (freeHead < 0 || freeHead > blockCount) Raise(errors, kErrHeaderCorrupt, tableName);
}

}  // namespace kura
