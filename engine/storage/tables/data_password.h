#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/common/md5.h"
#include "engine/storage/services/crypto_hooks.h"

namespace kura {

class TDataEngine;

// One table password a session holds: the text, its MD5 digest and the cipher context the
// engine's crypto-init step made from the digest. Buffers pass through the engine's
// cipher steps with this context. The text stays in memory only; nothing logs it.
// Copies are independent (a table keeps a copy of the password that opened it).
class TDataPassword {
 public:
  TDataPassword(const TDataEngine& engine, std::string_view text);

  const std::string& Text() const noexcept { return text_; }
  const TMd5Digest& Digest() const noexcept { return digest_; }
  TCipherContext& Context() noexcept { return context_; }

  // Each call is one buffer (the chaining starts from the zero vector).
  void EncipherBuffer(std::span<std::uint8_t> buffer);
  void DecipherBuffer(std::span<std::uint8_t> buffer);

  // The value an encrypted table stores to recognise its password: the digest enciphered
  // as one buffer.
  TMd5Digest CheckValue();
  // True when `checkValue` was made from this password: deciphered, it gives the digest.
  bool MatchesCheckValue(const TMd5Digest& checkValue);

 private:
  const TDataEngine* engine_;
  std::string text_;
  TMd5Digest digest_;
  TCipherContext context_;
};

}  // namespace kura
