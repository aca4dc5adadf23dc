#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "engine/common/blowfish_cipher.h"

namespace kura {

inline constexpr std::size_t kCipherBlockSize = TBlowfishCipher::BlockSize;

// Makes the context bytes of a cipher from key bytes.
using TCryptoInitHook = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t> key)>;
// Enciphers or deciphers one block in place.
using TCipherBlockHook =
    std::function<void(std::span<std::uint8_t> context, std::span<std::uint8_t, kCipherBlockSize> block)>;
// Called after each buffer, so that a cipher keeping state in its context can start afresh.
using TCryptoResetHook = std::function<void(std::span<std::uint8_t> context)>;

// What one key gives a table cipher, made by `TCryptoHooks::InitCipher`. The bytes are what
// the hooks see: the init hook's result, or the key itself when the built-in init is used.
// The built-in Blowfish schedule is always kept beside them, so every mix of built-in and
// hooked steps works. A hook may keep state in the bytes, so a context serves one thread at
// a time; copies are independent.
class TCipherContext {
 public:
  std::span<std::uint8_t> Data() noexcept { return data_; }
  std::span<const std::uint8_t> Data() const noexcept { return data_; }

 private:
  friend class TCryptoHooks;
  TCipherContext(std::vector<std::uint8_t> data, TBlowfishCipher blowfish)
      : data_(std::move(data)), blowfish_(std::move(blowfish)) {}

  std::vector<std::uint8_t> data_;
  TBlowfishCipher blowfish_;
};

// The engine's cipher steps: crypto init, encipher block, decipher block and crypto reset.
// Blowfish is built in; an application may replace any step, and an empty hook restores the
// built-in one. Buffers are chained (CBC) from a zero vector around whichever block step is
// in use. Hooks are set while the engine is inactive and read without locking afterwards.
class TCryptoHooks {
 public:
  void SetCryptoInitHook(TCryptoInitHook hook) { cryptoInit_ = std::move(hook); }
  void SetEncipherBlockHook(TCipherBlockHook hook) { encipherBlock_ = std::move(hook); }
  void SetDecipherBlockHook(TCipherBlockHook hook) { decipherBlock_ = std::move(hook); }
  void SetCryptoResetHook(TCryptoResetHook hook) { cryptoReset_ = std::move(hook); }

  // `key` holds 1 to 56 bytes (tables use the 16-byte MD5 digest of their password);
  // std::invalid_argument otherwise.
  TCipherContext InitCipher(std::span<const std::uint8_t> key) const;

  // Every whole block of the buffer, in place, then the reset step. A tail shorter than a
  // block stays plain.
  void EncipherBuffer(TCipherContext& context, std::span<std::uint8_t> buffer) const;
  void DecipherBuffer(TCipherContext& context, std::span<std::uint8_t> buffer) const;

 private:
  void EncipherBlock(TCipherContext& context, std::span<std::uint8_t, kCipherBlockSize> block) const;
  void DecipherBlock(TCipherContext& context, std::span<std::uint8_t, kCipherBlockSize> block) const;
  void Reset(TCipherContext& context) const;

  TCryptoInitHook cryptoInit_;
  TCipherBlockHook encipherBlock_;
  TCipherBlockHook decipherBlock_;
  TCryptoResetHook cryptoReset_;
};

}  // namespace kura
