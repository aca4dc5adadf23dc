/*
 * Converts a fuzz input to and from a table's three file images: one mode byte, two little-endian
 * 32-bit lengths for data and index, then the data, the index and the rest as BLOB. Unpacking
 * never fails on short input; missing bytes become zero lengths or shorter images. ReadFileSet and
 * WriteFileSet move such a set between memory and the table's files in the fuzz database.
 */
#include "fuzz/file_set.h"

#include <algorithm>

#include "engine/common/byte_codec.h"
#include "engine/storage/tables/table_file_names.h"

namespace kura::fuzz {
namespace {

constexpr std::uint8_t kExclusiveBit = 1;
constexpr std::size_t kLengthSize = 4;

// The next `length` bytes of `input` (fewer at its end); `input` moves past them.
std::vector<std::uint8_t> Take(std::span<const std::uint8_t>& input, std::size_t length) {
  const std::span<const std::uint8_t> taken = input.first(std::min(length, input.size()));
  input = input.subspan(taken.size());
  return {taken.begin(), taken.end()};
}

std::uint32_t TakeLength(std::span<const std::uint8_t>& input) {
  std::uint8_t bytes[kLengthSize] = {};
  // A short input is zero-padded: with only the two bytes {5, 0} left, the length is 5.
  const std::vector<std::uint8_t> taken = Take(input, kLengthSize);
  std::copy(taken.begin(), taken.end(), bytes);
  return ReadLE<std::uint32_t>(bytes);
}

void PutLength(std::vector<std::uint8_t>& out, std::size_t length) {
  std::uint8_t bytes[kLengthSize];
  WriteLE(bytes, static_cast<std::uint32_t>(length));
  out.insert(out.end(), bytes, bytes + kLengthSize);
}

}  // namespace

TFileSet UnpackFileSet(std::span<const std::uint8_t> input) {
  TFileSet files;
  const std::vector<std::uint8_t> mode = Take(input, 1);
  // Only the lowest bit counts, so any odd mode byte means exclusive.
  files.exclusive = !mode.empty() && (mode.front() & kExclusiveBit) != 0;
  const std::uint32_t dataLength = TakeLength(input);
  const std::uint32_t indexLength = TakeLength(input);
  files.data = Take(input, dataLength);
  files.index = Take(input, indexLength);
  // The BLOB takes all that remains, so its length is never stored.
  files.blob = Take(input, input.size());
  return files;
}

std::vector<std::uint8_t> PackFileSet(const TFileSet& files) {
  // The layout mirrors UnpackFileSet, with the mode written as 0 or 1 and the BLOB's length left
  // implicit.
  std::vector<std::uint8_t> out{files.exclusive ? kExclusiveBit : std::uint8_t{0}};
  PutLength(out, files.data.size());
  PutLength(out, files.index.size());
  for (const auto* part : {&files.data, &files.index, &files.blob}) out.insert(out.end(), part->begin(), part->end());
  return out;
}

TFileSet ReadFileSet(TFuzzDatabase& fuzz, std::string_view tableName) {
  const TTableFileNames names = TableFileNames(fuzz.Engine(), TFuzzDatabase::FilePath(tableName), TTableFileSet::tfsTable);
  TFileSet files;
  files.data = fuzz.ReadFile(names.data);
  files.index = fuzz.ReadFile(names.index);
  // A table without a BLOB file leaves blob empty.
  if (fuzz.Engine().FileRegistry().FileExists(names.blob, true)) files.blob = fuzz.ReadFile(names.blob);
  return files;
}

TScratchFiles WriteFileSet(TFuzzDatabase& fuzz, std::string_view tableName, const TFileSet& files) {
  const TTableFileNames names = TableFileNames(fuzz.Engine(), TFuzzDatabase::FilePath(tableName), TTableFileSet::tfsTable);
  TScratchFiles scratch({names.data, names.index, names.blob});
  fuzz.WriteFile(names.data, files.data);
  // The data file is always written, but an empty index or BLOB image writes no file; scratch
  // lists all three paths either way.
  if (!files.index.empty()) fuzz.WriteFile(names.index, files.index);
  if (!files.blob.empty()) fuzz.WriteFile(names.blob, files.blob);
  return scratch;
}

}  // namespace kura::fuzz
