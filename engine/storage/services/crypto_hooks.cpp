/*
 * Chains the whole blocks of a buffer in CBC mode from a zero starting value, then runs the reset
 * hook. Each block goes to the application's hook when one is set, and to the context's Blowfish
 * schedule otherwise. InitCipher builds the schedule from the key whatever hooks are set, so a
 * hooked init can be combined with built-in block steps.
 */
#include "engine/storage/services/crypto_hooks.h"

#include <algorithm>
#include <array>

namespace kura {
namespace {

using TBlock = std::span<std::uint8_t, kCipherBlockSize>;
using TChainValue = std::array<std::uint8_t, kCipherBlockSize>;

void XorInto(TBlock block, const TChainValue& value) {
  std::transform(block.begin(), block.end(), value.begin(), block.begin(),
                 [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a ^ b); });
}

// Calls `step` for every whole block of `buffer`, in order.
template <typename Step>
void ForEachBlock(std::span<std::uint8_t> buffer, Step step) {
  // Written as "remaining >= block size" so the unsigned subtraction cannot underflow. For 21
  // bytes the blocks start at offsets 0 and 8, and the last 5 bytes are left plain.
  for (std::size_t offset = 0; buffer.size() - offset >= kCipherBlockSize; offset += kCipherBlockSize) {
    step(TBlock(buffer.data() + offset, kCipherBlockSize));
  }
}

}  // namespace

TCipherContext TCryptoHooks::InitCipher(std::span<const std::uint8_t> key) const {
  // The schedule is built before any hook runs, so a key it refuses fails here whatever hooks are
  // set.
  TBlowfishCipher blowfish(key);
  std::vector<std::uint8_t> data = cryptoInit_ ? cryptoInit_(key) : std::vector<std::uint8_t>(key.begin(), key.end());
  return TCipherContext(std::move(data), std::move(blowfish));
}

void TCryptoHooks::EncipherBuffer(TCipherContext& context, std::span<std::uint8_t> buffer) const {
  TChainValue chain{};
  ForEachBlock(buffer, [&](TBlock block) {
    // The plaintext is XORed with the previous ciphertext, or with zeros for the first block,
    // before it is enciphered.
    XorInto(block, chain);
    EncipherBlock(context, block);
    std::copy(block.begin(), block.end(), chain.begin());
  });
  // Runs once per buffer, so a hook's state starts afresh for the next buffer.
  Reset(context);
}

void TCryptoHooks::DecipherBuffer(TCipherContext& context, std::span<std::uint8_t> buffer) const {
  TChainValue chain{};
  ForEachBlock(buffer, [&](TBlock block) {
    TChainValue cipherText;
    // The ciphertext is saved before the in-place decipher overwrites it, because it is the chain
    // value for the next block.
    std::copy(block.begin(), block.end(), cipherText.begin());
    DecipherBlock(context, block);
    XorInto(block, chain);
    chain = cipherText;
  });
  Reset(context);
}

void TCryptoHooks::EncipherBlock(TCipherContext& context, TBlock block) const {
  if (encipherBlock_) {
    encipherBlock_(context.data_, block);
  } else {
    context.blowfish_.EncipherBlock(block);
  }
}

void TCryptoHooks::DecipherBlock(TCipherContext& context, TBlock block) const {
  if (decipherBlock_) {
    decipherBlock_(context.data_, block);
  } else {
    context.blowfish_.DecipherBlock(block);
  }
}

void TCryptoHooks::Reset(TCipherContext& context) const {
  if (cryptoReset_) cryptoReset_(context.data_);
}

}  // namespace kura
