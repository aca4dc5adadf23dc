/*
 * Tests the 512-byte data-file header codec and the helpers that keep the header's counters
 * against a hand-built byte image. SampleHeader sets every field to a non-default value, and
 * SampleHeaderBytes places the same values at their expected offsets and widths. Each codec test
 * compares against that pair, so a field written at the wrong offset or width shows up as a byte
 * mismatch. The remaining tests drive the change counter, the header-changed marker, table
 * emptying and the counter wrap rules.
 */
#include "engine/storage/formats/data_file_header.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

using format_test::TExpectedBytes;

// lastAutoIncValue sits at the counter ceiling and userMinorVersion at the 16-bit maximum, so the
// full width of each field is exercised.
TDataFileHeader SampleHeader() {
  TDataFileHeader header;
  header.prologue.changeCounter = 0x01020304;
  header.prologue.signatureDigest = Md5("KWQZRX_SIG");
  header.firstFreeSlot = 5;
  header.nextSlot = 9;
  header.lastRecordID = 12;
  header.lastAutoIncValue = 2147483647;
  header.recordCount = 7;
  header.recordSize = 256;
  header.fieldCount = 21;
  header.blobFieldCount = 3;
  header.blobBlockSize = 512;
  header.lastBlobID = 44;
  header.indexPageSize = 4096;
  header.lastUpdated = 40178.75;  // 2009-12-31 18:00
  header.description = "Every type";
  header.encrypted = true;
  header.passwordCheckValue.fill(0xC3);
  header.localeID = 0x0411;
  header.userMajorVersion = 2;
  header.userMinorVersion = 0xFFFF;
  return header;
}

// Changing byte 8 from 6 to 5 makes the reading tests raise 12035. The 16-byte digest fills
// offsets 9 to 24. The description is a length byte at 71 plus up to 100 text bytes, ending just
// before the encrypted flag at 172.
std::vector<std::uint8_t> SampleHeaderBytes(bool headerChanged) {
  TExpectedBytes expected(512);
  expected.PutUnsigned(0, 0x01020304, 4);
  expected.PutUnsigned(8, 6, 1);
  expected.PutBytes(9, Md5("KWQZRX_SIG"));
  expected.PutUnsigned(25, 5, 4);
  expected.PutUnsigned(29, 9, 4);
  expected.PutUnsigned(33, 12, 4);
  expected.PutUnsigned(37, 2147483647, 4);
  expected.PutUnsigned(41, 7, 4);
  expected.PutUnsigned(45, 256, 2);
  expected.PutUnsigned(47, 21, 2);
  expected.PutUnsigned(49, 3, 2);
  expected.PutUnsigned(51, 512, 4);
  expected.PutUnsigned(55, 44, 4);
  expected.PutUnsigned(59, 4096, 4);
  expected.PutDouble(63, -653415.25);  // 40178.75 - 693594
  expected.PutShortString(71, "Every type");
  expected.PutUnsigned(172, 1, 1);
  for (std::size_t i = 173; i < 189; ++i) expected.PutUnsigned(i, 0xC3, 1);
  expected.PutUnsigned(189, 0x0411, 4);
  expected.PutUnsigned(193, 2, 2);
  expected.PutUnsigned(195, 0xFFFF, 2);
  // Byte 197 is the header-changed marker, and every byte not set above stays zero.
  expected.PutUnsigned(197, headerChanged ? 1 : 0, 1);
  return expected.Bytes();
}

TEST(DataFileHeaderTest, EncodesEveryFieldAtItsOffset) {
  std::array<std::uint8_t, 512> bytes;
  bytes.fill(0xEE);  // every byte is written, the reserved ones as zero
  EncodeDataFileHeader(SampleHeader(), bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), SampleHeaderBytes(false));
}

TEST(DataFileHeaderTest, DecodesWhatItEncodesAndIgnoresTheChangedMarker) {
  const std::vector<std::uint8_t> bytes = SampleHeaderBytes(true);
  // The image has the marker set, yet the decoded header equals SampleHeader, whose marker is
  // false.
  const TDataFileHeader header = DecodeDataFileHeader(std::span<const std::uint8_t, 512>(bytes.data(), 512));
  EXPECT_EQ(header, SampleHeader());
  EXPECT_FALSE(header.headerChanged);
}

TEST(DataFileHeaderTest, DescriptionIsCutOnACharacterBoundary) {
  TDataFileHeader header;
  // These 101 bytes exceed the 100-byte limit. The cut keeps the last character whole, so the
  // length byte is 99 and the 100th text byte, at 171, stays zero instead of holding half a
  // character.
  header.description = std::string(99, 'a') + "\x83\x41";  // 99 letters and a katakana
  std::array<std::uint8_t, 512> bytes{};
  EncodeDataFileHeader(header, bytes);
  EXPECT_EQ(bytes[71], 99);
  EXPECT_EQ(bytes[71 + 100], 0);
}

TEST(DataFileHeaderTest, WritingMovesTheCounterStampsTheTimeAndClearsTheMarker) {
  TDataFileHeader header = SampleHeader();
  // Marking alone advances the counter, from 0x01020304 to 0x01020305.
  MarkDataHeaderChanged(header);
  EXPECT_EQ(header.prologue.changeCounter, 0x01020305u);
  EXPECT_TRUE(header.headerChanged);

  // Writing advances the counter again, to 0x01020306. The returned image keeps the marker byte
  // set because it is taken before the marker is cleared. Since the time passed equals the stored
  // one, only byte 0, the counter's low byte, differs from the sample image.
  const auto bytes = TakeDataHeaderForWrite(header, 40178.75);
  EXPECT_EQ(header.prologue.changeCounter, 0x01020306u);
  EXPECT_FALSE(header.headerChanged);
  std::vector<std::uint8_t> expected = SampleHeaderBytes(true);  // the marker as it stood
  expected[0] = 0x06;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);

  // The 32-bit counter wraps from 0xFFFFFFFF to 0 rather than stopping.
  header.prologue.changeCounter = 0xFFFFFFFF;
  TakeDataHeaderForWrite(header, 40179.0);
  EXPECT_EQ(header.prologue.changeCounter, 0u);
  EXPECT_EQ(header.lastUpdated, 40179.0);
}

TEST(DataFileHeaderTest, EmptyingRestartsTheCountersButKeepsTheLastBlobID) {
  TDataFileHeader header = SampleHeader();
  // Every counter restarts, the change counter included, except lastBlobID, which stays at 44.
  ResetDataHeaderToEmpty(header);
  EXPECT_EQ(header.prologue.changeCounter, 0u);
  EXPECT_EQ(header.firstFreeSlot, 0u);
  EXPECT_EQ(header.nextSlot, 1u);
  EXPECT_EQ(header.lastRecordID, 0u);
  EXPECT_EQ(header.lastAutoIncValue, 0u);
  EXPECT_EQ(header.recordCount, 0u);
  EXPECT_EQ(header.lastBlobID, 44u);
}

// NextCounterValue never returns 0, because both 0 and the ceiling lead to 1.
// RaiseLastCounterValue compares as signed, so a negative explicit value such as -3 leaves the
// stored value alone.
TEST(HeaderCountersTest, WrapFrom2147483647To1AndRiseToExplicitValues) {
  EXPECT_EQ(NextCounterValue(0), 1u);
  EXPECT_EQ(NextCounterValue(41), 42u);
  EXPECT_EQ(NextCounterValue(2147483646), 2147483647u);
  EXPECT_EQ(NextCounterValue(2147483647), 1u);

  std::uint32_t last = 10;
  RaiseLastCounterValue(last, 7);
  EXPECT_EQ(last, 10u);
  RaiseLastCounterValue(last, 25);
  EXPECT_EQ(last, 25u);
  RaiseLastCounterValue(last, -3);
  EXPECT_EQ(last, 25u);
}

}  // namespace
}  // namespace kura
