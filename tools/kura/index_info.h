#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/table_cipher.h"
#include "engine/storage/tables/data_engine.h"
#include "tools/kura/json_writer.h"
#include "tools/kura/table_path.h"

// The "indexes" member of `kura info`.
namespace kura::tool {

struct TIndexSummary {
  std::uint8_t slot = 0;
  // cp932, as stored.
  std::string name{};
  std::vector<std::string> fieldNames{};
  std::vector<bool> descending{};
  bool unique = false;
  bool caseInsensitive = false;
  std::string compression{};
  std::uint16_t keySize = 0;
  std::uint32_t rootPage = 0;
  std::uint32_t entries = 0;
};

// The primary and secondary indexes of the table, read from its index file with the
// header checks of an open (8961 for a damaged header); nullopt when the table has no
// index file.
std::optional<std::vector<TIndexSummary>> ReadIndexSummaries(TDataEngine& engine, const TTablePath& path,
                                                             const TDataFileHeader& header, const TTableCipher& cipher,
                                                             std::span<const TFieldDescriptor> fields);

// "indexes": one object per index with slot, name, fields, descending, unique, nocase,
// compression, key_size, root_page and entries.
void WriteIndexesMember(TJsonWriter& json, std::span<const TIndexSummary> indexes);

}  // namespace kura::tool
