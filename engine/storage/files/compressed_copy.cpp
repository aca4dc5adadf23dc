/*
 * Copies one file into another, either plain or compressed in chunks, and reads back or skips such
 * a copy. A compressed copy starts with the MD5 marker and a level byte. Chunks follow, each
 * prefixed by a 4-byte length, and a zero length ends the copy. A plain copy has no header, so the
 * caller must give its length. LocateCopy tells the two kinds apart by the marker and finds the
 * end of the copy; ReadCopy uses it to verify every chunk before it writes the target, and
 * SkipCopy uses it to move past a copy.
 */
#include "engine/storage/files/compressed_copy.h"

#include <array>
#include <limits>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"

namespace kura {
namespace {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 9;
constexpr std::size_t kChunkLengthSize = 4;
// Holds the marker digest plus one level byte, which is 17 bytes for an MD5 digest.
constexpr std::int64_t kHeaderSize = static_cast<std::int64_t>(std::tuple_size_v<TMd5Digest>) + 1;

// Reports each new whole percentage once, and 100 at the end.
class TProgressReporter {
 public:
  explicit TProgressReporter(const TCopyProgress& progress) : progress_(progress) {}

  void Report(std::int64_t done, std::int64_t total) {
    // A total of 0 or less counts as done, so an empty file reports 100. Example: done 3 of total
    // 8 gives 37.5, which is cast down to 37.
    const auto percent = static_cast<std::uint16_t>(total <= 0 ? 100 : static_cast<double>(done) * 100 / static_cast<double>(total));
    // last_ starts at -1, so the first percentage is reported even when it is 0.
    if (!progress_ || percent == last_) return;
    last_ = percent;
    progress_(percent);
  }

  // Sends 100 unless 100 was the last value sent.
  void Finish() { Report(1, 1); }

 private:
  const TCopyProgress& progress_;
  std::int32_t last_ = -1;
};

// Where a stored copy lies in its stream.
struct TStoredCopy {
  bool compressed = false;
  std::int64_t dataStart = 0;  // the first chunk, or the first plain byte
  std::int64_t end = 0;        // the position after the copy
  std::int64_t length = 0;     // the bytes of the file it holds (of a compressed copy: when verified)
};

// Seeking by 0 from the current position returns the position without moving it.
std::int64_t PositionOf(TEngineFile& file) {
  return file.SeekTo(TSeekOrigin::soCurrent, 0);
}

// The length of the next chunk, or 0 at the end of the copy. A cut-short prefix or a chunk
// that reaches past the end of the stream is damage.
std::int32_t NextChunkLength(TEngineFile& source, std::int64_t streamSize) {
  std::array<std::uint8_t, kChunkLengthSize> prefix{};
  if (source.ReadBuffer(prefix, true) != static_cast<std::int64_t>(prefix.size())) source.RaiseFileError(kErrUncompress);
  const auto length = ReadLE<std::int32_t>(prefix.data());
  // A zero or negative length ends the copy.
  if (length < 1) return 0;
  // Example: with 10 bytes left after the prefix, a length of 12 is treated as damage.
  if (length > streamSize - PositionOf(source)) source.RaiseFileError(kErrUncompress);
  return length;
}

std::vector<std::uint8_t> InflateNextChunk(TEngineFile& source, std::int32_t length, const TCompressionHooks& compression) {
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(length));
  source.ReadBuffer(packed);
  // Each chunk was compressed from at most kCopyChunkSize bytes, and that size bounds the inflated
  // result.
  auto inflated = compression.Decompress(packed, kCopyChunkSize);
  if (!inflated) source.RaiseFileError(kErrUncompress);
  return std::move(*inflated);
}

// Finds the end of the copy stored at the source's position without writing anything; with
// `verify`, every chunk is inflated, so damage shows here.
TStoredCopy LocateCopy(TEngineFile& source, std::int64_t plainLength, const TCompressionHooks* verify) {
  const std::int64_t start = PositionOf(source);
  const std::int64_t streamSize = source.GetSize();
  TStoredCopy copy;
  TMd5Digest marker{};
  // A short read or a marker that does not match means a plain copy. The plain path seeks by
  // absolute position, so the bytes read for the marker do not shift it.
  if (source.ReadBuffer(marker, true) == static_cast<std::int64_t>(marker.size()) && marker == CompressedCopyMarker()) {
    std::uint8_t level = 0;
    // Levels outside 1 to 9 mean damage, because level 0 copies are written without a header.
    if (source.ReadBuffer({&level, 1}, true) != 1 || level < kMinLevel || level > kMaxLevel) {
      source.RaiseFileError(kErrUncompress);
    }
    copy.compressed = true;
    copy.dataStart = start + kHeaderSize;
    // Without verification the chunks are skipped by seeking, so copy.length stays 0.
    while (const std::int32_t length = NextChunkLength(source, streamSize)) {
      if (verify != nullptr) {
        copy.length += static_cast<std::int64_t>(InflateNextChunk(source, length, *verify).size());
      } else {
        source.SeekTo(TSeekOrigin::soCurrent, length);
      }
    }
    copy.end = PositionOf(source);
    return copy;
  }
  // A plain copy must fit between its start and the end of the stream.
  if (plainLength < 0 || plainLength > streamSize - start) source.RaiseFileError(kErrReadError);
  copy.dataStart = start;
  copy.end = start + plainLength;
  copy.length = plainLength;
  source.SeekTo(TSeekOrigin::soBeginning, copy.end);
  return copy;
}

void CopyPlain(TEngineFile& source, TEngineFile& target, std::int64_t length, TProgressReporter& reporter) {
  std::vector<std::uint8_t> buffer(kCopyChunkSize);
  for (std::int64_t done = 0; done < length;) {
    const std::span<std::uint8_t> piece(buffer.data(),
                                        static_cast<std::size_t>(std::min<std::int64_t>(length - done, kCopyChunkSize)));
    source.ReadBuffer(piece);
    target.WriteBuffer(piece);
    done += static_cast<std::int64_t>(piece.size());
    reporter.Report(done, length);
  }
}

void WriteChunkLength(TEngineFile& target, std::int32_t length) {
  std::array<std::uint8_t, kChunkLengthSize> prefix{};
  WriteLE(prefix.data(), length);
  target.WriteBuffer(prefix);
}

}  // namespace

const TMd5Digest& CompressedCopyMarker() {
  static const TMd5Digest marker = Md5("KURA_COMP");
  return marker;
}

void WriteCopy(TEngineFile& source, TEngineFile& target, int level, const TCompressionHooks& compression,
               const TCopyProgress& progress) {
  // Level 0 writes the file plain; levels 1 to 9 compress it.
  if (level < 0 || level > kMaxLevel) source.RaiseFileError(kErrCompress);
  const std::int64_t size = source.GetSize();
  source.SeekTo(TSeekOrigin::soBeginning, 0);
  TProgressReporter reporter(progress);
  if (level == 0) {
    CopyPlain(source, target, size, reporter);
    reporter.Finish();
    return;
  }
  std::array<std::uint8_t, kHeaderSize> header{};
  std::copy(CompressedCopyMarker().begin(), CompressedCopyMarker().end(), header.begin());
  header.back() = static_cast<std::uint8_t>(level);
  target.WriteBuffer(header);
  std::vector<std::uint8_t> chunk(kCopyChunkSize);
  for (std::int64_t done = 0; done < size;) {
    const std::span<std::uint8_t> piece(chunk.data(),
                                        static_cast<std::size_t>(std::min<std::int64_t>(size - done, kCopyChunkSize)));
    source.ReadBuffer(piece);
    // Each piece is compressed on its own, so each chunk inflates back to at most kCopyChunkSize
    // bytes. A result larger than the int32 range cannot be stored in its length prefix.
    const auto packed = compression.Compress(piece, level);
    // An empty chunk would read as the end of the copy.
    if (!packed || packed->empty() || packed->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      source.RaiseFileError(kErrCompress);
    }
    WriteChunkLength(target, static_cast<std::int32_t>(packed->size()));
    target.WriteBuffer(*packed);
    done += static_cast<std::int64_t>(piece.size());
    reporter.Report(done, size);
  }
  // The zero length is what NextChunkLength reads as the end of the copy.
  WriteChunkLength(target, 0);
  reporter.Finish();
}

void ReadCopy(TEngineFile& source, std::int64_t plainLength, std::optional<std::int64_t> expectedLength,
              TEngineFile& target, const TCompressionHooks& compression, const TCopyProgress& progress) {
  // The copy is located and every chunk inflated before the target is touched, so a damaged copy
  // raises while the target is still unchanged.
  const TStoredCopy copy = LocateCopy(source, plainLength, &compression);
  // The length is checked only for compressed copies; a plain copy's length is the caller's
  // plainLength.
  if (copy.compressed && expectedLength && copy.length != *expectedLength) source.RaiseFileError(kErrUncompress);
  source.SeekTo(TSeekOrigin::soBeginning, copy.dataStart);
  target.SeekTo(TSeekOrigin::soBeginning, 0);
  // An empty write at position 0 truncates the target before the copy is written into it.
  target.WriteBuffer({});
  TProgressReporter reporter(progress);
  if (copy.compressed) {
    const std::int64_t streamSize = source.GetSize();
    while (const std::int32_t length = NextChunkLength(source, streamSize)) {
      target.WriteBuffer(InflateNextChunk(source, length, compression));
      // Progress counts the compressed bytes consumed against the stored length of the chunks.
      reporter.Report(PositionOf(source) - copy.dataStart, copy.end - copy.dataStart);
    }
  } else {
    CopyPlain(source, target, copy.length, reporter);
  }
  reporter.Finish();
}

// Leaves the source positioned after the copy. Only the structure is checked, not the chunk data.
void SkipCopy(TEngineFile& source, std::int64_t plainLength) {
  LocateCopy(source, plainLength, nullptr);
}

}  // namespace kura
