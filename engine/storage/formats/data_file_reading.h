#pragma once

#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/common/md5.h"
#include "engine/storage/files/engine_file.h"
#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/table_cipher.h"

// Reading the start of an open data file: the header and the field descriptors. Errors
// name the file as the view names it (a table file names its table).
namespace kura {

// The 512 bytes at offset 0 (a short file raises 9217), with the identity checks of every
// open: version and signature (12035, 12036) and field count (8961).
TDataFileHeader ReadDataFileHeader(TEngineFile& file, TEngineErrors& errors, const TMd5Digest& engineSignatureDigest);

// The cipher that opens the table's buffers: a plain table's, or the cipher of `password`
// when the header's check value was made from it. An encrypted table without the right
// password raises 10498.
TTableCipher TableCipherFor(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                            std::string_view password);

// The field descriptors after the header (a short file raises 9217), deciphered.
std::vector<TFieldDescriptor> ReadFieldDescriptors(TEngineFile& file, const TDataFileHeader& header,
                                                   const TTableCipher& cipher);

}  // namespace kura
