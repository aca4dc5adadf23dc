#include "engine/common/blowfish_cipher.h"

// OpenSSL 3 marks the BF_* functions deprecated in favour of EVP, where Blowfish lives
// only in the separately loaded "legacy" provider. The direct functions are part of
// libcrypto itself, need no provider module at run time and keep the key schedule as a
// plain immutable structure, so they are used deliberately here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include "engine/common/md5.h"

#include <array>
#include <stdexcept>

namespace kura {

static_assert(TBlowfishCipher::BlockSize == BF_BLOCK);

TBlowfishCipher::TBlowfishCipher(std::span<const std::uint8_t> key) {
  if (key.empty() || key.size() > MaxKeySize) {
    throw std::invalid_argument("Blowfish key must hold 1 to 56 bytes");
  }
  auto schedule = std::make_shared<BF_KEY>();
  BF_set_key(schedule.get(), static_cast<int>(key.size()), key.data());
  schedule_ = std::move(schedule);
}

void TBlowfishCipher::EncipherBlock(std::span<std::uint8_t, BlockSize> block) const {
  BF_ecb_encrypt(block.data(), block.data(), schedule_.get(), BF_ENCRYPT);
}

void TBlowfishCipher::DecipherBlock(std::span<std::uint8_t, BlockSize> block) const {
  BF_ecb_encrypt(block.data(), block.data(), schedule_.get(), BF_DECRYPT);
}

void TBlowfishCipher::EncipherBuffer(std::span<std::uint8_t> buffer) const {
  ChainBuffer(buffer, BF_ENCRYPT);
}

void TBlowfishCipher::DecipherBuffer(std::span<std::uint8_t> buffer) const {
  ChainBuffer(buffer, BF_DECRYPT);
}

void TBlowfishCipher::ChainBuffer(std::span<std::uint8_t> buffer, int direction) const {
  // BF_cbc_encrypt would pad and overwrite a partial last block, so only whole blocks
  // are passed; the tail is left as it is.
  const std::size_t wholeBlocks = buffer.size() - buffer.size() % BlockSize;
  if (wholeBlocks == 0) return;
  std::array<unsigned char, BlockSize> chainingValue{};
  BF_cbc_encrypt(buffer.data(), buffer.data(), static_cast<long>(wholeBlocks), schedule_.get(),
                 chainingValue.data(), direction);
}

TBlowfishCipher MakeTableCipher(std::string_view password) {
  return TBlowfishCipher(Md5(password));
}

}  // namespace kura
