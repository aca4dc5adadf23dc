#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/index/index_file_header.h"

// The rules index definitions obey: when an index is defined (raising the definition
// errors) and when an index file is opened (where any breach is a corrupt header).
namespace kura {

// How problem texts name an index: "the primary index", "the index 'NAME' (slot N)".
std::string IndexLabel(const TIndexDescriptor& descriptor, std::size_t slot);

// A key of at most this many bytes (suffix not counted) fits three times in a page.
std::size_t MaxKeySizeForPage(std::uint32_t pageSize);

// A new secondary index for a table that has `existing` indexes (slot 0 the primary).
// Raises, naming the table and index: 9487 when 30 secondary indexes exist or the field
// count is 0 or above 128; 10010 for an empty name; 10022 for a malformed one; 10027 when
// another secondary index has the name (trimmed, any case); 12292 for a field the table
// lacks or a BLOB field; 10026 for a key size of 0, above 4106 or above a third of the
// page. Returns the descriptor to store: name trimmed, key size and descending flag
// derived from the fields.
TIndexDescriptor CheckNewSecondaryIndex(TEngineErrors& errors, std::string_view tableName,
                                        std::span<const TIndexDescriptor> existing,
                                        const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> fields,
                                        std::uint32_t pageSize);

// A primary index replacing `current`: 9993 unless `current` is the default RecordID
// index, then 9487, 12292 and 10026 as above. Returns the descriptor to store: no name,
// unique, key size and descending flag derived.
TIndexDescriptor CheckNewPrimaryIndex(TEngineErrors& errors, std::string_view tableName,
                                      const TIndexDescriptor& current, const TIndexDescriptor& descriptor,
                                      std::span<const TFieldDescriptor> fields, std::uint32_t pageSize);

// Everything wrong with the definition in `slot` (0..30): its name, key fields, key size
// and compression; one text each, empty when it is sound.
std::vector<std::string> IndexDefinitionProblems(std::span<const TIndexDescriptor, kIndexSlotCount> descriptors,
                                                 std::size_t slot, std::span<const TFieldDescriptor> fields,
                                                 std::uint32_t pageSize);

// Page numbers of the header (next page, free-list head, roots) outside the file.
std::vector<std::string> IndexPageNumberProblems(const TIndexFileHeader& header);

// Everything wrong with the full-text slot: its descriptor, or pages without an index.
std::vector<std::string> TextIndexProblems(const TIndexFileHeader& header, const TIndexDescriptor& descriptor);

// Everything wrong with an index header and its descriptors (slots 0..count and the
// full-text slot 31) for a table of `fields` with pages of `pageSize`, one text each;
// empty when the header is sound.
std::vector<std::string> IndexHeaderProblems(const TIndexFileHeader& header,
                                             std::span<const TIndexDescriptor, kIndexSlotCount> descriptors,
                                             std::span<const TFieldDescriptor> fields, std::uint32_t pageSize);

}  // namespace kura
