#include "engine/common/md5.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace kura {

namespace {

struct EvpMdFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

// Fetched once: an implicit fetch on every call would repeat the provider lookup for
// each record hash.
const EVP_MD& Md5Algorithm() {
  static const std::unique_ptr<EVP_MD, EvpMdFree> algorithm(EVP_MD_fetch(nullptr, "MD5", nullptr));
  if (!algorithm) throw std::runtime_error("MD5 is not available from the crypto library");
  return *algorithm;
}

}  // namespace

TMd5Digest Md5(std::span<const std::uint8_t> bytes) {
  TMd5Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, &Md5Algorithm(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("MD5 digest failed");
  }
  return digest;
}

TMd5Digest Md5(std::string_view text) {
  return Md5(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kura
