/*
 * Wraps an optional Blowfish cipher keyed by the password's MD5 digest; without one, every buffer
 * passes through unchanged. The check value round-trips that digest: it is enciphered for storage,
 * then deciphered and compared when a password is tried.
 */
#include "engine/storage/formats/table_cipher.h"

namespace kura {

TTableCipher::TTableCipher(std::string_view password)
    : passwordDigest_(Md5(password)), blowfish_(TBlowfishCipher(passwordDigest_)) {}

void TTableCipher::EncipherBuffer(std::span<std::uint8_t> buffer) const {
  if (blowfish_) blowfish_->EncipherBuffer(buffer);
}

void TTableCipher::DecipherBuffer(std::span<std::uint8_t> buffer) const {
  if (blowfish_) blowfish_->DecipherBuffer(buffer);
}

TMd5Digest TTableCipher::PasswordCheckValue() const {
  if (!blowfish_) return {};
  TMd5Digest checkValue = passwordDigest_;
  blowfish_->EncipherBuffer(checkValue);
  return checkValue;
}

bool TTableCipher::MatchesCheckValue(const TMd5Digest& checkValue) const {
  if (!blowfish_) return false;
  TMd5Digest deciphered = checkValue;
  blowfish_->DecipherBuffer(deciphered);
  return deciphered == passwordDigest_;
}

}  // namespace kura
