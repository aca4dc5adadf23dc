/*
 * Tests that an encrypted table image enciphers its descriptor array and each record slot as
 * separate buffers while the data header stays plain, that only the right password matches the
 * check value and decodes, and that a plain cipher changes nothing. The expected image is laid out
 * by hand in plain form and then enciphered buffer by buffer with a Blowfish keyed directly by the
 * password digest.
 */
#include "engine/storage/formats/table_cipher.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/common/blowfish_cipher.h"
#include "engine/common/md5.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

// The free-chain table of the layout tests, encrypted: one Integer field, two records.
class EncryptedTableTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kRecordArea = 1280;
  static constexpr std::size_t kRecordSize = 32;

  void SetUp() override {
    image_ = format_test::NewTableImage({TFieldDescriptor{.number = 1, .name = "Value", .type = 6}}, "secret");
    // The slots are pushed without ClaimRecordSlot, so the header counters are set by hand; these
    // slots carry no hash.
    image_.header.nextSlot = 3;
    image_.header.recordCount = 2;
    for (std::uint8_t n = 1; n <= 2; ++n) {
      std::vector<std::uint8_t> slot(kRecordSize);
      // Byte 5 is the low byte of the RecordID.
      slot[5] = n;
      slot[25] = 1;
      slot[26] = static_cast<std::uint8_t>(n * 10);
      image_.slots.push_back(slot);
    }
  }

  // The plain image, laid out by hand.
  static std::vector<std::uint8_t> PlainImage(const TMd5Digest& checkValue) {
    format_test::TExpectedBytes expected(kRecordArea + 2 * kRecordSize);
    expected.PutUnsigned(8, 6, 1);
    expected.PutBytes(9, Md5("KWQZRX_SIG"));
    expected.PutUnsigned(29, 3, 4);
    expected.PutUnsigned(41, 2, 4);
    expected.PutUnsigned(45, 32, 2);
    expected.PutUnsigned(47, 1, 2);
    expected.PutUnsigned(51, 512, 4);
    expected.PutUnsigned(59, 1024, 4);
    // lastUpdated is left at 0 here, so only the offset constant is stored.
    expected.PutDouble(63, -693594.0);
    expected.PutUnsigned(172, 1, 1);
    // The check value goes into the data header, which is never enciphered.
    expected.PutBytes(173, checkValue);
    expected.PutBytes(512, format_test::ExpectedDescriptorBytes(1, {"Value", 6, 0, 0, 0, 4, 25}));
    for (std::size_t n = 1; n <= 2; ++n) {
      const std::size_t base = kRecordArea + (n - 1) * kRecordSize;
      expected.PutUnsigned(base + 5, n, 1);
      expected.PutUnsigned(base + 25, 1, 1);
      expected.PutUnsigned(base + 26, n * 10, 1);
    }
    return expected.Bytes();
  }

  format_test::TTableImage image_;
};

TEST_F(EncryptedTableTest, DescriptorsAndSlotsAreEncipheredPerBufferAndTheHeaderStaysPlain) {
  const TBlowfishCipher blowfish(Md5("secret"));
  TMd5Digest checkValue = Md5("secret");
  // The check value is made the way PasswordCheckValue makes it: the digest enciphered as one
  // buffer.
  blowfish.EncipherBuffer(checkValue);
  std::vector<std::uint8_t> expected = PlainImage(checkValue);
  // The descriptor array is one buffer; each slot is a buffer of its own.
  blowfish.EncipherBuffer(std::span(expected).subspan(512, 768));
  // Separate calls restart the chaining at each slot, which lets one slot be deciphered alone.
  blowfish.EncipherBuffer(std::span(expected).subspan(kRecordArea, kRecordSize));
  blowfish.EncipherBuffer(std::span(expected).subspan(kRecordArea + kRecordSize, kRecordSize));

  EXPECT_EQ(image_.FileBytes(), expected);
}

TEST_F(EncryptedTableTest, OnlyTheRightPasswordOpensDescriptorsAndSlots) {
  const std::vector<std::uint8_t> file = image_.FileBytes();
  const TMd5Digest& checkValue = image_.header.passwordCheckValue;
  EXPECT_TRUE(TTableCipher("secret").MatchesCheckValue(checkValue));
  // Passwords are case-sensitive: the digest of a differently cased password differs.
  EXPECT_FALSE(TTableCipher("Secret").MatchesCheckValue(checkValue));
  // A plain cipher never matches, whatever the value.
  EXPECT_FALSE(TTableCipher().MatchesCheckValue(checkValue));

  const auto descriptors = std::span(file).subspan(512, 768);
  EXPECT_EQ(DecodeFieldDescriptorArray(descriptors, TTableCipher("secret")), image_.fields);
  // Wrong keys still decode something, but not the original descriptors.
  EXPECT_NE(DecodeFieldDescriptorArray(descriptors, TTableCipher("Secret")), image_.fields);
  EXPECT_NE(DecodeFieldDescriptorArray(descriptors, TTableCipher()), image_.fields);

  std::vector<std::uint8_t> slot(file.begin() + kRecordArea, file.begin() + kRecordArea + kRecordSize);
  // The stored slot differs from the plain one, and deciphering with the right password restores
  // it exactly.
  EXPECT_NE(slot, image_.slots[0]);
  TTableCipher("secret").DecipherBuffer(slot);
  EXPECT_EQ(slot, image_.slots[0]);
}

TEST(TableCipherTest, APlainTableLeavesBuffersAsTheyAre) {
  const TTableCipher plain;
  EXPECT_FALSE(plain.Encrypted());
  // Nine bytes is more than one full 8-byte block, so a real cipher would change at least the
  // first eight.
  std::vector<std::uint8_t> buffer = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  plain.EncipherBuffer(buffer);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(plain.PasswordCheckValue(), TMd5Digest{});
}

}  // namespace
}  // namespace kura
