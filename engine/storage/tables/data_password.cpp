/*
 * Wraps one password's use of the engine's cipher. The digest is made from the text and the
 * context from the digest, so the members must initialise in that order. A check value is the
 * digest enciphered; matching deciphers a stored value and compares it with the digest.
 */
#include "engine/storage/tables/data_password.h"

#include "engine/storage/tables/data_engine.h"

namespace kura {

TDataPassword::TDataPassword(const TDataEngine& engine, std::string_view text)
    : engine_(&engine), text_(text), digest_(Md5(text_)), context_(engine.InitCipher(digest_)) {}

void TDataPassword::EncipherBuffer(std::span<std::uint8_t> buffer) { engine_->EncipherBuffer(context_, buffer); }

void TDataPassword::DecipherBuffer(std::span<std::uint8_t> buffer) { engine_->DecipherBuffer(context_, buffer); }

TMd5Digest TDataPassword::CheckValue() {
  TMd5Digest checkValue = digest_;
  EncipherBuffer(checkValue);
  return checkValue;
}

bool TDataPassword::MatchesCheckValue(const TMd5Digest& checkValue) {
  TMd5Digest deciphered = checkValue;
  DecipherBuffer(deciphered);
  return deciphered == digest_;
}

}  // namespace kura
