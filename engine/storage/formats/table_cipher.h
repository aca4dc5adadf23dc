#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/common/blowfish_cipher.h"
#include "engine/common/md5.h"

namespace kura {

// The cipher through which a table's buffers pass between memory and disk. An encrypted
// table enciphers, each as one buffer: the field descriptor array of the data file, every
// record slot, the BLOB file header and every BLOB block (block header included). The
// data file header is never enciphered, so the encrypted flag and the password check
// value can be read without the password. A plain table's cipher leaves buffers as they are.
class TTableCipher {
 public:
  // The cipher of a plain table.
  TTableCipher() = default;
  // Blowfish keyed with the MD5 digest of the password.
  explicit TTableCipher(std::string_view password);

  bool Encrypted() const { return blowfish_.has_value(); }

  // Each call is one buffer: the chaining starts again from the zero vector; a tail of
  // less than 8 bytes stays plain.
  void EncipherBuffer(std::span<std::uint8_t> buffer) const;
  void DecipherBuffer(std::span<std::uint8_t> buffer) const;

  // The value stored in the data header: the password's digest enciphered as one buffer.
  // All zero for a plain table.
  TMd5Digest PasswordCheckValue() const;
  // True when `checkValue` was made from this cipher's password.
  bool MatchesCheckValue(const TMd5Digest& checkValue) const;

 private:
  TMd5Digest passwordDigest_{};
  std::optional<TBlowfishCipher> blowfish_;
};

}  // namespace kura
