/*
 * Checks the copy format through TEngineFile's copy methods: the byte layout read back with zlib
 * directly, round trips through files and through one stream holding several copies, progress
 * reports, files without the digest restored as plain bytes, damaged copies refused with the
 * target unchanged, and replaced compression steps. Each fixture test has its own TFileServices,
 * whose compression hooks the views it hands out use.
 */
#include "engine/storage/files/compressed_copy.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using storage_test::ReadAll;
using storage_test::ReplaceContents;
using storage_test::SampleBytes;
using storage_test::TFileServices;
using storage_test::TTempDirectory;

constexpr std::size_t kChunk = kCopyChunkSize;

// Source files of 0, 1 and several chunks, and the chunk edges.
const std::size_t kSizes[] = {0, 1, kChunk, kChunk + 1, 3 * kChunk + 12345};

class CompressedCopyTest : public ::testing::Test {
 protected:
  // Creates (or truncates) the named file and fills it with `bytes`; the returned view stays open,
  // so later calls can copy from it.
  std::unique_ptr<TEngineFile> MakeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    auto file = services_.View(name, true);
    file->Create();
    file->WriteBuffer(bytes);
    return file;
  }

  // Each call makes a fresh view; when the returned pointer is a temporary, its handle is released
  // at the end of the statement.
  std::unique_ptr<TEngineFile> OpenFile(const std::string& name) {
    auto file = services_.View(name, true);
    file->Open();
    return file;
  }

  TFileServices services_;
};

// The chunks of a compressed copy, inflated with zlib itself.
std::vector<std::vector<std::uint8_t>> InflatedChunks(const std::vector<std::uint8_t>& copy, int& level) {
  // The MD5 digest takes offsets 0-15, so the level is byte 16 and the first chunk length starts
  // at 17.
  EXPECT_TRUE(std::equal(CompressedCopyMarker().begin(), CompressedCopyMarker().end(), copy.begin()));
  level = copy.at(16);
  std::vector<std::vector<std::uint8_t>> chunks;
  for (std::size_t at = 17;;) {
    const auto length = ReadLE<std::int32_t>(&copy.at(at));
    at += 4;
    // A length below 1 is the end mark, which must be the last four bytes of the copy.
    if (length < 1) {
      EXPECT_EQ(at, copy.size());
      return chunks;
    }
    // A chunk holds at most kChunk source bytes, so this buffer is large enough; uncompress lowers
    // inflatedLength to the count it produced.
    std::vector<std::uint8_t> inflated(kChunk);
    uLongf inflatedLength = inflated.size();
    EXPECT_EQ(uncompress(inflated.data(), &inflatedLength, &copy.at(at), static_cast<uLong>(length)), Z_OK);
    inflated.resize(inflatedLength);
    chunks.push_back(inflated);
    at += static_cast<std::size_t>(length);
  }
}

// 3 * kChunk + 12345 bytes make three full chunks and one of 12345 bytes, four in all; joined,
// their inflated bytes must equal the source.
TEST_F(CompressedCopyTest, CopiesAreLaidOutAsMarkerLevelAndChunks) {
  const auto bytes = SampleBytes(3 * kChunk + 12345);
  auto source = MakeFile("s.dat", bytes);
  source->CopyToFile("copy.dat", 6, nullptr);
  int level = 0;
  const auto chunks = InflatedChunks(ReadAll(*OpenFile("copy.dat")), level);
  EXPECT_EQ(level, 6);
  ASSERT_EQ(chunks.size(), 4u);
  std::vector<std::uint8_t> joined;
  for (const auto& chunk : chunks) joined.insert(joined.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(chunks[0].size(), kChunk);
  EXPECT_EQ(joined, bytes);
  // Level 0 is a plain copy.
  source->CopyToFile("plain.dat", 0, nullptr);
  EXPECT_EQ(ReadAll(*OpenFile("plain.dat")), bytes);
}

// Runs every size in kSizes with levels 0, 1 and 9: fifteen cases.
class CopyRoundTripTest : public CompressedCopyTest, public ::testing::WithParamInterface<std::tuple<std::size_t, int>> {};

TEST_P(CopyRoundTripTest, FileCopyAndStreamCopyRestoreTheBytes) {
  const auto [size, level] = GetParam();
  const auto bytes = SampleBytes(size, 7);
  auto source = MakeFile("s.dat", bytes);
  source->CopyToFile("copy.dat", level, nullptr);
  // The target starts with 500 other bytes, so the restore must replace them; at size 0 it must
  // leave the file empty.
  auto restored = MakeFile("r.dat", SampleBytes(500, 9));
  restored->CopyFromFile("copy.dat", nullptr);
  EXPECT_EQ(ReadAll(*restored), bytes);

  // A stream holding this copy between two others; each is found by its length.
  const auto before = SampleBytes(777, 3);
  const auto after = SampleBytes(kChunk + 5, 4);
  auto first = MakeFile("first.dat", before);
  auto last = MakeFile("last.dat", after);
  auto stream = MakeFile("stream.bak", {});
  // A level-9 copy, the tested copy and a plain copy follow one another in one stream.
  first->CopyIntoStream(*stream, 9, nullptr);
  source->CopyIntoStream(*stream, level, nullptr);
  last->CopyIntoStream(*stream, 0, nullptr);
  stream->SeekTo(TSeekOrigin::soBeginning, 0);
  // The first copy is compressed, so skipping it walks its chunk lengths; the length passed
  // matters only for a plain copy.
  restored->SkipInStream(*stream, static_cast<std::int64_t>(before.size()));
  restored->CopyFromStream(*stream, static_cast<std::int64_t>(bytes.size()), nullptr);
  EXPECT_EQ(ReadAll(*restored), bytes);
  // The last copy is plain, so only the length passed, kChunk + 5 bytes, marks where it ends.
  restored->CopyFromStream(*stream, static_cast<std::int64_t>(after.size()), nullptr);
  EXPECT_EQ(ReadAll(*restored), after);
  // The position equals the size: the three reads used up the stream exactly.
  EXPECT_EQ(stream->SeekTo(TSeekOrigin::soCurrent, 0), stream->GetSize());
}

INSTANTIATE_TEST_SUITE_P(SizesAndLevels, CopyRoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kSizes), ::testing::Values(0, 1, 9)));

TEST_F(CompressedCopyTest, DiskFilesRoundTripAndReportProgress) {
  TTempDirectory directory;
  const auto bytes = SampleBytes(5 * kChunk);
  auto source = services_.View(directory.File("s.dat"));
  source->Create();
  source->WriteBuffer(bytes);
  std::vector<std::uint16_t> reported;
  // 5 * kChunk bytes make five chunks; the test expects one report per chunk, in order and ending
  // at 100.
  source->CopyToFile(directory.File("s.copy"), 1, [&](std::uint16_t percent) { reported.push_back(percent); });
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 100);
  EXPECT_EQ(reported.size(), 5u);

  auto restored = services_.View(directory.File("r.dat"));
  restored->Create();
  reported.clear();
  restored->CopyFromFile(directory.File("s.copy"), [&](std::uint16_t percent) { reported.push_back(percent); });
  EXPECT_EQ(ReadAll(*restored), bytes);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_EQ(reported.back(), 100);
}

TEST_F(CompressedCopyTest, FileWithoutMarkerIsCopiedPlainly) {
  const auto bytes = SampleBytes(kChunk + 99, 5);
  MakeFile("plain.dat", bytes);
  auto restored = MakeFile("r.dat", SampleBytes(10));
  // The file holds sample bytes rather than a copy, so they are restored whole; the target grows
  // from 10 to kChunk + 99 bytes.
  restored->CopyFromFile("plain.dat", nullptr);
  EXPECT_EQ(ReadAll(*restored), bytes);
}

// A damaged copy is found before the target is touched: it keeps its previous contents.
TEST_F(CompressedCopyTest, DamagedCopyRaisesAndLeavesTheTargetAsItWas) {
  const auto bytes = SampleBytes(3 * kChunk);
  MakeFile("s.dat", bytes)->CopyToFile("copy.dat", 9, nullptr);
  const auto intact = ReadAll(*OpenFile("copy.dat"));
  const auto previous = SampleBytes(1234, 8);
  auto target = MakeFile("target.dat", previous);

  struct TDamage {
    const char* what;
    std::vector<std::uint8_t> copy;
  };
  std::vector<std::uint8_t> flipped = intact;
  flipped[flipped.size() - 40] ^= 0x55;  // inside the last chunk
  std::vector<std::uint8_t> badLevel = intact;
  // Byte 16 is the level; 10 lies outside 1-9.
  badLevel[16] = 10;
  std::vector<std::uint8_t> overlong = intact;
  // The first chunk length becomes the size of the whole copy, more bytes than follow it.
  WriteLE<std::int32_t>(&overlong[17], static_cast<std::int32_t>(intact.size()));
  // Dropping the last 4 bytes removes exactly the end mark.
  const TDamage damages[] = {
      {"flipped byte", flipped},
      {"cut in a chunk", std::vector<std::uint8_t>(intact.begin(), intact.end() - 100)},
      {"no end mark", std::vector<std::uint8_t>(intact.begin(), intact.end() - 4)},
      {"level out of range", badLevel},
      {"chunk longer than the stream", overlong},
  };
  for (const TDamage& damage : damages) {
    // Each damaged copy replaces the whole file before the restore is tried.
    ReplaceContents(*OpenFile("copy.dat"), damage.copy);
    // Every kind of damage must raise 15002 and leave the target's 1234 bytes as they were.
    EXPECT_EQ(EngineCodeOf([&] { target->CopyFromFile("copy.dat", nullptr); }), kErrUncompress) << damage.what;
    EXPECT_EQ(ReadAll(*target), previous) << damage.what;
  }

  // A stream copy must hold the length the caller expects; a plain one must be complete.
  auto stream = OpenFile("copy.dat");
  ReplaceContents(*stream, intact);
  stream->SeekTo(TSeekOrigin::soBeginning, 0);
  // The intact copy holds 3 * kChunk bytes; expecting one fewer is refused with 15002.
  EXPECT_EQ(EngineCodeOf([&] { target->CopyFromStream(*stream, 3 * kChunk - 1, nullptr); }), kErrUncompress);
  ReplaceContents(*stream, SampleBytes(100));
  stream->SeekTo(TSeekOrigin::soBeginning, 0);
  // Without the digest the 100 bytes are a plain copy; asking for 101 falls short and raises 9217,
  // not 15002.
  EXPECT_EQ(EngineCodeOf([&] { target->CopyFromStream(*stream, 101, nullptr); }), kErrReadError);
  EXPECT_EQ(ReadAll(*target), previous);
}

TEST_F(CompressedCopyTest, ReplacedStepsAreUsedAndTheirFailuresReported) {
  // A stand-in step that stores chunks reversed.
  services_.compression.SetCompressHook([](std::span<const std::uint8_t> source, int, std::vector<std::uint8_t>& target) {
    target.assign(source.rbegin(), source.rend());
    target.push_back(0xEE);
    return true;
  });
  services_.compression.SetDecompressHook([](std::span<const std::uint8_t> source, std::size_t, std::vector<std::uint8_t>& target) {
    // A chunk not ending in 0xEE was not made by the step above; false makes the read fail.
    if (source.empty() || source.back() != 0xEE) return false;
    target.assign(source.rbegin() + 1, source.rend());
    return true;
  });
  const auto bytes = SampleBytes(2 * kChunk + 3);
  auto source = MakeFile("s.dat", bytes);
  source->CopyToFile("copy.dat", 3, nullptr);
  const auto copy = ReadAll(*OpenFile("copy.dat"));
  // 2 * kChunk + 3 bytes make chunks of kChunk, kChunk and 3; the reversed first chunk plus 0xEE
  // is stored as kChunk + 1 bytes.
  EXPECT_EQ(ReadLE<std::int32_t>(&copy[17]), static_cast<std::int32_t>(kChunk + 1));
  auto restored = MakeFile("r.dat", {});
  restored->CopyFromFile("copy.dat", nullptr);
  EXPECT_EQ(ReadAll(*restored), bytes);

  // Back to zlib for reading: the stored chunks are no zlib streams.
  services_.compression.SetDecompressHook(nullptr);
  EXPECT_EQ(EngineCodeOf([&] { restored->CopyFromFile("copy.dat", nullptr); }), kErrUncompress);

  // A failing compression step, or a level zlib does not know, leaves no target behind.
  services_.compression.SetCompressHook([](std::span<const std::uint8_t>, int, std::vector<std::uint8_t>&) { return false; });
  // Level 5 is in range, so the hook runs and its false becomes 15001; CopyToFile then deletes the
  // incomplete failed.dat.
  EXPECT_EQ(EngineCodeOf([&] { source->CopyToFile("failed.dat", 5, nullptr); }), kErrCompress);
  EXPECT_FALSE(services_.View("failed.dat", true)->Exists());
  services_.compression.SetCompressHook(nullptr);
  // With zlib back, level 10 fails the 1-9 check in TCompressionHooks::Compress before any
  // compression runs.
  EXPECT_EQ(EngineCodeOf([&] { source->CopyToFile("failed.dat", 10, nullptr); }), kErrCompress);
  EXPECT_FALSE(services_.View("failed.dat", true)->Exists());
}

TEST(CompressionHooksTest, BuiltInInflateRespectsTheSizeLimit) {
  const TCompressionHooks hooks;
  const auto bytes = SampleBytes(1000);
  const auto packed = hooks.Compress(bytes, 9);
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(hooks.Decompress(*packed, 1000), bytes);
  // The built-in step leaves room for maxSize + 1 bytes: with 999, the 1000th byte lands in that
  // extra room and the result is refused.
  EXPECT_FALSE(hooks.Decompress(*packed, 999).has_value());
  std::vector<std::uint8_t> trailing = *packed;
  trailing.push_back(0);
  // One byte after the end of the stream stays unread, which the built-in step refuses.
  EXPECT_FALSE(hooks.Decompress(trailing, 1000).has_value());
  // Level 0 stands for a plain copy in WriteCopy, but Compress itself accepts only 1-9.
  EXPECT_FALSE(hooks.Compress(bytes, 0).has_value());
}

}  // namespace
}  // namespace kura
