#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/common/engine_errors.h"
#include "engine/common/md5.h"
#include "engine/storage/formats/blob_file_header.h"
#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/field_descriptor.h"

// The checks of data and BLOB file headers when a table is opened. Each raises the
// engine error naming `tableName`.
namespace kura {

// Every open: a version other than 6 is 12035 when an upgrade can convert it (below 7),
// else 12036; a signature digest other than the engine's own and the default
// signature's is 12036.
void CheckFileIdentity(TEngineErrors& errors, std::string_view tableName, const TFilePrologue& prologue,
                       const TMd5Digest& engineSignatureDigest);

// Every open of a data file: its identity, then a field count above 1024 (8961).
void CheckDataFileIdentity(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                           const TMd5Digest& engineSignatureDigest);

// The part of CheckDataFileHeader that makes records readable: field descriptors, record
// layout, BLOB block and index page sizes (8961).
void CheckDataFileDefinitions(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                              std::span<const TFieldDescriptor> fields);

// An open with checking on: the header, its (deciphered) field descriptors and the data
// file's length must agree (8961): well-formed unique names and numbers equal to
// positions; valid types, declared sizes, scales and constants; physical sizes, offsets,
// record size and BLOB field count as the record-size algorithm derives them; BLOB block
// and index page sizes in their ranges; whole record slots after the descriptors, the
// next-slot number and the free-chain head within them. Then the locale must be
// installed (15878).
void CheckDataFileHeader(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                         std::span<const TFieldDescriptor> fields, std::uint64_t fileLength);

// An open with checking on: the free-block head of the BLOB file must be a block of the
// file (8961).
void CheckBlobFileHeader(TEngineErrors& errors, std::string_view tableName, const TBlobFileHeader& header);

}  // namespace kura
