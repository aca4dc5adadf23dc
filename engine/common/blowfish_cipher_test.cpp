/*
 * Tests TBlowfishCipher against OpenSSL's own Blowfish, which is included directly to check the
 * results. The tests cover reference block vectors, the key length limits, how MakeTableCipher
 * derives its key, CBC chaining from a zero vector reset for each buffer, the plain tail, round
 * trips at every length up to 40, and a key whose schedule has repeated S-box entries. Helpers
 * build hex, counting and block views of byte vectors.
 */
#include "engine/common/blowfish_cipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/md5.h"

namespace kura {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hex digits are read in pairs, so "F0" gives the one-byte key used by a vector, and a trailing
// odd digit is ignored.
Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The bytes count up from 1, so Sequence(3) is 1, 2, 3; past 255 the uint8 values wrap.
Bytes Sequence(std::size_t length) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

// A fixed 8-byte view starting at `offset`, which must leave at least 8 bytes.
std::span<std::uint8_t, TBlowfishCipher::BlockSize> BlockAt(Bytes& bytes, std::size_t offset) {
  return std::span(bytes).subspan(offset).first<TBlowfishCipher::BlockSize>();
}

// The bytes are taken by value, so the caller's vector stays plain.
Bytes Enciphered(const TBlowfishCipher& cipher, Bytes bytes) {
  cipher.EncipherBuffer(bytes);
  return bytes;
}

TEST(BlowfishCipherTest, BlockCipherMatchesPublishedVectors) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  // Eric Young's ECB vectors with 8-byte keys, then his variable-key vectors up to 16 bytes.
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
      {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
  };
  for (const Vector& v : vectors) {
    // The keys here run from 1 to 16 bytes; each block is enciphered, compared, then deciphered
    // back in place.
    const TBlowfishCipher cipher(FromHex(v.key));
    Bytes block = FromHex(v.plain);
    cipher.EncipherBlock(BlockAt(block, 0));
    EXPECT_EQ(block, FromHex(v.cipher)) << "key " << v.key;
    cipher.DecipherBlock(BlockAt(block, 0));
    EXPECT_EQ(block, FromHex(v.plain)) << "key " << v.key;
  }
}

TEST(BlowfishCipherTest, RejectsKeysOutsideTheAlgorithmsRange) {
  // 0 and 57 bytes are refused, and 56 bytes, the limit, is accepted.
  EXPECT_THROW(TBlowfishCipher(Bytes{}), std::invalid_argument);
  EXPECT_THROW(TBlowfishCipher(Bytes(TBlowfishCipher::MaxKeySize + 1, 7)), std::invalid_argument);
  EXPECT_NO_THROW(TBlowfishCipher(Bytes(TBlowfishCipher::MaxKeySize, 7)));
}

class TableCipherTest : public testing::Test {
 protected:
  const TBlowfishCipher cipher_ = MakeTableCipher("secret");
};

TEST_F(TableCipherTest, IsKeyedWithTheDigestOfThePassword) {
  const TMd5Digest digest = Md5("secret");
  // The cipher from the password and the one keyed directly with its digest give the same output.
  EXPECT_EQ(Enciphered(cipher_, Sequence(16)), Enciphered(TBlowfishCipher(digest), Sequence(16)));
}

TEST_F(TableCipherTest, ChainsBlocksFromAZeroVector) {
  const Bytes plain = Sequence(24);
  Bytes expected = plain;
  // The expected CBC output is built by hand. Each block after the first is XORed with the
  // already-enciphered block before it. The first block is XORed with nothing, matching a zero
  // chaining vector.
  for (std::size_t offset = 0; offset < expected.size(); offset += TBlowfishCipher::BlockSize) {
    if (offset > 0) {
      for (std::size_t i = 0; i < TBlowfishCipher::BlockSize; ++i) {
        expected[offset + i] ^= expected[offset - TBlowfishCipher::BlockSize + i];
      }
    }
    cipher_.EncipherBlock(BlockAt(expected, offset));
  }
  EXPECT_EQ(Enciphered(cipher_, plain), expected);
}

TEST_F(TableCipherTest, ResetsTheChainForEveryBuffer) {
  const Bytes first = Sequence(16);
  const Bytes second = FromHex("00112233445566778899AABBCCDDEEFF");
  const Bytes firstAlone = Enciphered(MakeTableCipher("secret"), first);
  const Bytes secondAlone = Enciphered(MakeTableCipher("secret"), second);

  // The shared cipher_ gives the same result as a fresh one for each buffer, so no chaining value
  // carries over between calls.
  EXPECT_EQ(Enciphered(cipher_, first), firstAlone);
  EXPECT_EQ(Enciphered(cipher_, second), secondAlone);

  // As one buffer, the second half chains on from the first.
  Bytes joined = first;
  joined.insert(joined.end(), second.begin(), second.end());
  const Bytes joinedEnciphered = Enciphered(cipher_, joined);
  EXPECT_EQ(Bytes(joinedEnciphered.begin(), joinedEnciphered.begin() + 16), firstAlone);
  // In one joined buffer, the second half chains from the first half's last block and so differs
  // from the same bytes enciphered alone.
  EXPECT_NE(Bytes(joinedEnciphered.begin() + 16, joinedEnciphered.end()), secondAlone);
}

TEST_F(TableCipherTest, LeavesATailShorterThanABlockPlain) {
  const Bytes plain = Sequence(12);
  // 12 bytes are one whole block plus a 4-byte tail.
  Bytes firstBlock(plain.begin(), plain.begin() + 8);
  cipher_.EncipherBlock(BlockAt(firstBlock, 0));

  const Bytes enciphered = Enciphered(cipher_, plain);
  EXPECT_EQ(Bytes(enciphered.begin(), enciphered.begin() + 8), firstBlock);
  EXPECT_EQ(Bytes(enciphered.begin() + 8, enciphered.end()), Bytes(plain.begin() + 8, plain.end()));
}

TEST_F(TableCipherTest, DeciphersWhatItEnciphersAtEveryLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const Bytes plain = Sequence(length);
    Bytes buffer = Enciphered(cipher_, plain);
    // Below 8 bytes there is no whole block and the buffer stays plain, so a change is expected
    // only from 8 bytes on.
    if (length >= TBlowfishCipher::BlockSize) {
      EXPECT_NE(buffer, plain) << "length " << length;
    }
    cipher_.DecipherBuffer(buffer);
    EXPECT_EQ(buffer, plain) << "length " << length;
  }
}

// Rebuilds the key schedule with OpenSSL and reports whether any of its four 256-entry S-boxes
// holds one value twice, by sorting each box and looking for equal neighbours.
bool HasRepeatedSBoxEntry(const Bytes& key) {
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
  for (std::size_t box = 0; box < 4; ++box) {
    std::vector<BF_LONG> entries(schedule.S + box * 256, schedule.S + (box + 1) * 256);
    std::sort(entries.begin(), entries.end());
    if (std::adjacent_find(entries.begin(), entries.end()) != entries.end()) return true;
  }
  return false;
}

TEST(BlowfishCipherTest, WorksWithAWeakKey) {
  const Bytes weakKey = FromHex("63160100000000000000000000000000");
  // The assertion makes sure the key really has a repeated entry, so the round trip below runs
  // with such a schedule.
  ASSERT_TRUE(HasRepeatedSBoxEntry(weakKey));

  const TBlowfishCipher cipher(weakKey);
  const Bytes plain = Sequence(32);
  Bytes buffer = Enciphered(cipher, plain);
  EXPECT_NE(buffer, plain);
  cipher.DecipherBuffer(buffer);
  EXPECT_EQ(buffer, plain);
}

}  // namespace
}  // namespace kura
