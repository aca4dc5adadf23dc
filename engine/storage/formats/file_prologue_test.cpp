/*
 * Checks the prologue's byte layout within a full header and the version labels.
 */
#include "engine/storage/formats/file_prologue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace kura {
namespace {

TEST(FilePrologueTest, SharedFirstBytesOfDataAndBlobHeaders) {
  std::array<std::uint8_t, 512> bytes;
  // The 0xEE filler shows which bytes the encoder leaves alone.
  bytes.fill(0xEE);
  const TFilePrologue prologue{.changeCounter = 0xA1B2C3D4, .version = 6, .signatureDigest = Md5("KWQZRX_SIG")};
  EncodeFilePrologue(prologue, bytes);
  // The counter 0xA1B2C3D4 is written low byte first, followed by four zero reserved bytes and
  // version 6.
  const std::array<std::uint8_t, 9> expectedStart = {0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0, 0, 6};
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), bytes.begin()));
  const TMd5Digest digest = Md5("KWQZRX_SIG");
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), bytes.begin() + 9));
  EXPECT_EQ(bytes[25], 0xEE);  // the rest belongs to the header kinds
  EXPECT_EQ(DecodeFilePrologue(bytes), prologue);
}

TEST(FilePrologueTest, VersionLabels) {
  const std::array<std::string_view, 7> labels = {"1.00", "1.02", "1.04", "1.08", "2.00", "3.00", "4.00"};
  for (std::uint8_t version = 0; version < labels.size(); ++version) {
    EXPECT_EQ(FormatVersionLabel(version), labels[version]);
  }
  // 7 is the first byte past the known versions.
  EXPECT_EQ(FormatVersionLabel(7), "");
}

}  // namespace
}  // namespace kura
