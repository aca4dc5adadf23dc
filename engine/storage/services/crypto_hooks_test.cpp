#include "engine/storage/services/crypto_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "engine/common/md5.h"

namespace kura {
namespace {

using TBlock = std::span<std::uint8_t, kCipherBlockSize>;

std::vector<std::uint8_t> Bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

class CryptoHooksTest : public ::testing::Test {
 protected:
  const TMd5Digest key_ = Md5("Secret");
  TCryptoHooks hooks_;
};

TEST_F(CryptoHooksTest, BuiltInStepsAreBlowfishInCbcMode) {
  // Two whole blocks and a tail of five bytes, which stays plain.
  const std::vector<std::uint8_t> plain = Bytes(21);
  std::vector<std::uint8_t> expected = plain;
  TBlowfishCipher(key_).EncipherBuffer(expected);

  TCipherContext context = hooks_.InitCipher(key_);
  std::vector<std::uint8_t> bytes = plain;
  hooks_.EncipherBuffer(context, bytes);
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(std::equal(bytes.begin() + 16, bytes.end(), plain.begin() + 16));
  hooks_.DecipherBuffer(context, bytes);
  EXPECT_EQ(bytes, plain);
  // The built-in init shows the hooks the key.
  EXPECT_TRUE(std::ranges::equal(context.Data(), key_));
}

TEST_F(CryptoHooksTest, HookedStepsSeeTheInitHooksContextAndResetAfterEachBuffer) {
  std::vector<std::string> calls;
  hooks_.SetCryptoInitHook([&](std::span<const std::uint8_t> key) {
    calls.push_back("init");
    return std::vector<std::uint8_t>{key[0]};
  });
  // XOR with the context's byte: enough to see the context and the chaining.
  const auto xorWithContext = [&](std::span<std::uint8_t> context, TBlock block) {
    calls.push_back("block");
    for (std::uint8_t& byte : block) byte ^= context[0];
  };
  hooks_.SetEncipherBlockHook(xorWithContext);
  hooks_.SetDecipherBlockHook(xorWithContext);
  hooks_.SetCryptoResetHook([&](std::span<std::uint8_t>) { calls.push_back("reset"); });

  TCipherContext context = hooks_.InitCipher(key_);
  const std::vector<std::uint8_t> plain = Bytes(16);
  std::vector<std::uint8_t> bytes = plain;
  hooks_.EncipherBuffer(context, bytes);
  EXPECT_EQ(calls, (std::vector<std::string>{"init", "block", "block", "reset"}));
  // c1 = p1 ^ k, c2 = (p2 ^ c1) ^ k.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(bytes[i], plain[i] ^ key_[0]);
    EXPECT_EQ(bytes[i + 8], plain[i + 8] ^ bytes[i] ^ key_[0]);
  }
  hooks_.DecipherBuffer(context, bytes);
  EXPECT_EQ(bytes, plain);
}

TEST_F(CryptoHooksTest, AnyMixOfHookedAndBuiltInStepsWorks) {
  // A hooked init with built-in block steps still enciphers with Blowfish of the key.
  hooks_.SetCryptoInitHook([](std::span<const std::uint8_t>) { return std::vector<std::uint8_t>(3, 0); });
  const std::vector<std::uint8_t> plain = Bytes(24);
  std::vector<std::uint8_t> expected = plain;
  TBlowfishCipher(key_).EncipherBuffer(expected);
  TCipherContext context = hooks_.InitCipher(key_);
  std::vector<std::uint8_t> bytes = plain;
  hooks_.EncipherBuffer(context, bytes);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(context.Data().size(), 3u);
}

}  // namespace
}  // namespace kura
