#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kura {

// A compression step: deflates `source` at `level` (1-9) into `target`; false on failure.
using TCompressHook =
    std::function<bool(std::span<const std::uint8_t> source, int level, std::vector<std::uint8_t>& target)>;
// A decompression step: inflates `source` into `target`, which must not grow past
// `maxSize` bytes; false on failure.
using TDecompressHook =
    std::function<bool(std::span<const std::uint8_t> source, std::size_t maxSize, std::vector<std::uint8_t>& target)>;

// The engine's compression steps. zlib is built in; an application may replace either step.
// Hooks are set while the engine is inactive and read without locking afterwards.
class TCompressionHooks {
 public:
  // An empty hook restores the built-in step.
  void SetCompressHook(TCompressHook hook) { compress_ = std::move(hook); }
  void SetDecompressHook(TDecompressHook hook) { decompress_ = std::move(hook); }

  // The compressed bytes, or nothing on failure (also for a level outside 1-9).
  std::optional<std::vector<std::uint8_t>> Compress(std::span<const std::uint8_t> source, int level) const;
  // The original bytes, or nothing on failure (also when they would exceed `maxSize`).
  std::optional<std::vector<std::uint8_t>> Decompress(std::span<const std::uint8_t> source, std::size_t maxSize) const;

 private:
  TCompressHook compress_;
  TDecompressHook decompress_;
};

// The built-in steps: one zlib stream per call.
bool ZlibCompress(std::span<const std::uint8_t> source, int level, std::vector<std::uint8_t>& target);
bool ZlibDecompress(std::span<const std::uint8_t> source, std::size_t maxSize, std::vector<std::uint8_t>& target);

}  // namespace kura
