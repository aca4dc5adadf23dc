/*
 * Checks the byte-order codecs and short strings by writing into a buffer, inspecting single bytes
 * and reading the value back. The cases cover signed, 64-bit and floating-point values, truncation
 * and a damaged length byte.
 */
#include "engine/common/byte_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kura {
namespace {

TEST(ByteCodec, IntegersRoundTripInBothOrders) {
  std::array<std::uint8_t, 8> buffer{};
  WriteLE<std::uint32_t>(buffer.data(), 0x01020304u);
  // Little-endian puts the lowest byte first: 0x04 at index 0, 0x01 at index 3.
  EXPECT_EQ(buffer[0], 0x04);
  EXPECT_EQ(buffer[3], 0x01);
  EXPECT_EQ(ReadLE<std::uint32_t>(buffer.data()), 0x01020304u);

  WriteBE<std::uint32_t>(buffer.data(), 0x01020304u);
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[3], 0x04);
  EXPECT_EQ(ReadBE<std::uint32_t>(buffer.data()), 0x01020304u);

  WriteLE<std::int16_t>(buffer.data(), -2);
  // -2 as int16 is 0xFFFE, so the low byte 0xFE comes first.
  EXPECT_EQ(buffer[0], 0xFE);
  EXPECT_EQ(buffer[1], 0xFF);
  EXPECT_EQ(ReadLE<std::int16_t>(buffer.data()), -2);

  WriteLE<std::int64_t>(buffer.data(), -0x0102030405060708LL);
  EXPECT_EQ(ReadLE<std::int64_t>(buffer.data()), -0x0102030405060708LL);
}

TEST(ByteCodec, DoublesAreStoredAsTheirIeeeBits) {
  std::array<std::uint8_t, 8> buffer{};
  WriteLE<double>(buffer.data(), 1.0);  // 3FF0000000000000
  EXPECT_EQ(buffer[7], 0x3F);
  EXPECT_EQ(buffer[6], 0xF0);
  EXPECT_EQ(ReadLE<double>(buffer.data()), 1.0);
}

TEST(ByteCodec, ShortStringsHaveALengthByteAndZeroPadding) {
  // Filling with 0xAA shows that the write overwrites every byte of the field, padding included.
  std::vector<std::uint8_t> buffer(6, 0xAA);
  WriteShortString(buffer.data(), "abc", 5);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{3, 'a', 'b', 'c', 0, 0}));
  EXPECT_EQ(ReadShortString(buffer.data(), 5), "abc");

  WriteShortString(buffer.data(), "abcdefgh", 5);  // cut to the capacity
  EXPECT_EQ(ReadShortString(buffer.data(), 5), "abcde");

  buffer[0] = 200;  // a damaged length byte never reads past the field
  // 200 clamps to capacity 5, so the read returns the five stored characters.
  EXPECT_EQ(ReadShortString(buffer.data(), 5).size(), 5u);
}

}  // namespace
}  // namespace kura
