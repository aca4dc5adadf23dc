#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

struct bf_key_st;

namespace kura {

// Blowfish with its standard tables (32-bit halves of a block big-endian), keyed once.
// The key schedule is immutable and shared between copies, so one cipher may be used
// from several threads at once. Every key is accepted, including weak ones.
class TBlowfishCipher {
 public:
  static constexpr std::size_t BlockSize = 8;
  static constexpr std::size_t MaxKeySize = 56;

  // Throws std::invalid_argument for a key of 0 or more than MaxKeySize bytes.
  explicit TBlowfishCipher(std::span<const std::uint8_t> key);

  // The bare block cipher, in place.
  void EncipherBlock(std::span<std::uint8_t, BlockSize> block) const;
  void DecipherBlock(std::span<std::uint8_t, BlockSize> block) const;

  // CBC over the buffer's whole blocks, in place, chaining from an all-zero vector that
  // is reset for every buffer; a tail shorter than a block stays plain.
  void EncipherBuffer(std::span<std::uint8_t> buffer) const;
  void DecipherBuffer(std::span<std::uint8_t> buffer) const;

 private:
  void ChainBuffer(std::span<std::uint8_t> buffer, int direction) const;

  std::shared_ptr<const bf_key_st> schedule_;
};

// The table cipher: Blowfish keyed with the MD5 digest of the password text.
TBlowfishCipher MakeTableCipher(std::string_view password);

}  // namespace kura
