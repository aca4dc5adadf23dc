#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kura {

// The table list at the start of a lock file:
//   0  4      list version, moved on each rewrite (after 2147483647 comes 1)
//   4  4      list length L: 4 + the bytes of all entries
//   8  L - 4  one short string per table (length byte + name), in slot order
struct TLockFileList {
  static constexpr std::size_t kHeaderSize = 8;
  static constexpr std::size_t kLengthOffset = 4;
  static constexpr std::uint32_t kMaxVersion = 2147483647;

  // The version a rewrite of a list at `version` gets.
  static std::uint32_t NextVersion(std::uint32_t version) noexcept;

  static std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint32_t version, std::size_t entriesSize);
  // Names longer than 255 bytes are cut to 255.
  static std::vector<std::uint8_t> EncodeEntries(const std::vector<std::string>& names);
  // The names of `entries`, or nothing when the last entry runs past the end.
  static std::optional<std::vector<std::string>> DecodeEntries(std::span<const std::uint8_t> entries);
};

}  // namespace kura
