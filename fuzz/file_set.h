#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_database.h"

// A table's files as bytes, and as one fuzz input: a mode byte (bit 0: open the table
// exclusively), the lengths of the data and the index file (4 bytes each, little-endian),
// then the data, the index and the BLOB file's bytes. Lengths beyond the input are cut to
// what is there, so every input is a file set.
namespace kura::fuzz {

struct TFileSet {
  bool exclusive = false;
  std::vector<std::uint8_t> data;
  // Empty: no index file (the table makes a new one).
  std::vector<std::uint8_t> index;
  // Empty: no BLOB file.
  std::vector<std::uint8_t> blob;
};

TFileSet UnpackFileSet(std::span<const std::uint8_t> input);
std::vector<std::uint8_t> PackFileSet(const TFileSet& files);

// The in-memory files of the table `tableName` (closed); an absent BLOB file reads empty.
TFileSet ReadFileSet(TFuzzDatabase& fuzz, std::string_view tableName);
// Makes `files` the in-memory files of the table `tableName`, without the empty ones; the
// files are deleted again when the result ends.
TScratchFiles WriteFileSet(TFuzzDatabase& fuzz, std::string_view tableName, const TFileSet& files);

}  // namespace kura::fuzz
