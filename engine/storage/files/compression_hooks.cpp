#include "engine/storage/files/compression_hooks.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace kura {
namespace {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 9;
// First output guess for inflating: the ratio zlib reaches on typical table data.
constexpr std::size_t kInitialInflateRatio = 4;
constexpr std::size_t kMinInflateBuffer = 4096;

struct TInflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> TCompressionHooks::Compress(std::span<const std::uint8_t> source,
                                                                      int level) const {
  if (level < kMinLevel || level > kMaxLevel) return std::nullopt;
  std::vector<std::uint8_t> target;
  const bool done = compress_ ? compress_(source, level, target) : ZlibCompress(source, level, target);
  if (!done) return std::nullopt;
  return target;
}

std::optional<std::vector<std::uint8_t>> TCompressionHooks::Decompress(std::span<const std::uint8_t> source,
                                                                        std::size_t maxSize) const {
  std::vector<std::uint8_t> target;
  const bool done = decompress_ ? decompress_(source, maxSize, target) : ZlibDecompress(source, maxSize, target);
  if (!done || target.size() > maxSize) return std::nullopt;
  return target;
}

bool ZlibCompress(std::span<const std::uint8_t> source, int level, std::vector<std::uint8_t>& target) {
  uLongf length = compressBound(source.size());
  target.resize(length);
  if (compress2(target.data(), &length, source.data(), source.size(), level) != Z_OK) return false;
  target.resize(length);
  return true;
}

bool ZlibDecompress(std::span<const std::uint8_t> source, std::size_t maxSize, std::vector<std::uint8_t>& target) {
  if (source.size() > std::numeric_limits<uInt>::max()) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  const std::unique_ptr<z_stream, TInflateEnd> end(&stream);
  stream.next_in = source.data();
  stream.avail_in = static_cast<uInt>(source.size());
  // One byte of room past the limit tells a stream that ends exactly at the limit from one
  // that goes on.
  const std::size_t limit = maxSize == std::numeric_limits<std::size_t>::max() ? maxSize : maxSize + 1;
  target.resize(std::min(limit, std::max(source.size() * kInitialInflateRatio, kMinInflateBuffer)));
  std::size_t produced = 0;
  for (;;) {
    stream.next_out = target.data() + produced;
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(target.size() - produced, std::numeric_limits<uInt>::max()));
    const uInt room = stream.avail_out;
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) break;
    // Z_BUF_ERROR: no progress is possible, the stream is cut short.
    if (status != Z_OK) return false;
    if (produced == target.size()) {
      if (target.size() == limit) return false;
      target.resize(target.size() > limit / 2 ? limit : target.size() * 2);
    }
  }
  // Bytes after the end of the stream mean the data is not what was written.
  if (produced > maxSize || stream.avail_in != 0) return false;
  target.resize(produced);
  return true;
}

}  // namespace kura
