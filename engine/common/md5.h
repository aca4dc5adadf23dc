#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kura {

using TMd5Digest = std::array<std::uint8_t, 16>;

// MD5 digest (RFC 1321) of a byte buffer or of a text's bytes. Throws std::runtime_error
// when the crypto library cannot provide the algorithm.
TMd5Digest Md5(std::span<const std::uint8_t> bytes);
TMd5Digest Md5(std::string_view text);

}  // namespace kura
