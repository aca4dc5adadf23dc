#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/kura_engine_error.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_targets.h"

namespace kura::fuzz {
namespace {

constexpr std::size_t kLengthSize = 4;
// What the target file holds before the copy: a refused copy must leave it so.
constexpr std::uint8_t kTargetBytes[] = {'o', 'l', 'd'};

// Runs `step`, a read or a skip of the copy stored at the start of `source`, and gives
// where it left the source; nothing when the copy was refused.
template <typename Step>
std::optional<std::int64_t> EndOf(TEngineFile& source, Step step) {
  source.SeekTo(TSeekOrigin::soBeginning, 0);
  try {
    step();
  } catch (const EKuraEngineError&) {
    return std::nullopt;
  }
  return source.SeekTo(TSeekOrigin::soCurrent, 0);
}

}  // namespace

int FuzzCopyStream(const std::uint8_t* data, std::size_t size) {
  TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
  const std::span<const std::uint8_t> input(data, size);
  std::uint8_t lengthBytes[kLengthSize] = {};
  std::copy_n(input.begin(), std::min(kLengthSize, size), lengthBytes);
  const auto length = static_cast<std::int64_t>(ReadLE<std::uint32_t>(lengthBytes));

  const std::string sourcePath = TFuzzDatabase::FilePath("copy.stream");
  const std::string targetPath = TFuzzDatabase::FilePath("copy.target");
  const TScratchFiles scratch({sourcePath, targetPath});
  fuzz.WriteFile(sourcePath, input.subspan(std::min(kLengthSize, size)));
  fuzz.WriteFile(targetPath, kTargetBytes);
  std::optional<std::int64_t> readEnd;
  std::optional<std::int64_t> skipEnd;
  {
    const auto source = fuzz.FileView(sourcePath);
    const auto target = fuzz.FileView(targetPath);
    source->Open();
    target->Open();
    readEnd = EndOf(*source, [&] { target->CopyFromStream(*source, length, nullptr); });
    skipEnd = EndOf(*source, [&] { target->SkipInStream(*source, length); });
  }
  if (!readEnd && !std::ranges::equal(fuzz.ReadFile(targetPath), kTargetBytes)) {
    throw std::logic_error("a refused copy changed the file it was read into");
  }
  if (readEnd && readEnd != skipEnd) throw std::logic_error("skipping a copy ended elsewhere than reading it");
  return 0;
}

}  // namespace kura::fuzz
