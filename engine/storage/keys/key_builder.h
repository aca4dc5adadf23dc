#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/keys/key_layout.h"

// Builds a record's key for an index. Every encoding makes an unsigned byte-wise
// comparison agree with the order of the values; a null field's part is its null byte 0
// followed by the encoding of its zeroed value bytes.
namespace kura {

// Writes the key of `record` (an image as TRecordFields reads it) into `key`, which must
// hold KeySize() bytes; bytes beyond the key size are zeroed. Case-insensitive indexes
// take text values in the locale's upper case. A RecordID key field and the RecordID
// suffix of a non-unique index are both big-endian with the sign bit inverted, so that
// RecordIDs order as numbers.
void BuildKey(const TKeyLayout& layout, std::span<const std::uint8_t> record, std::span<std::uint8_t> key);
std::vector<std::uint8_t> BuildKey(const TKeyLayout& layout, std::span<const std::uint8_t> record);

}  // namespace kura
