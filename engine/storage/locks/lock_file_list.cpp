/*
 * Encodes and decodes the lock file's table list: an eight-byte header holding version and length,
 * then one length-prefixed name per slot.
 */
#include "engine/storage/locks/lock_file_list.h"

#include <algorithm>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

// The most a single length byte can state.
constexpr std::size_t kMaxNameLength = 255;

}  // namespace

std::uint32_t TLockFileList::NextVersion(std::uint32_t version) noexcept {
  // Wraps from kMaxVersion back to 1, so a rewrite never yields 0.
  return version >= kMaxVersion ? 1 : version + 1;
}

std::array<std::uint8_t, TLockFileList::kHeaderSize> TLockFileList::EncodeHeader(std::uint32_t version,
                                                                                 std::size_t entriesSize) {
  std::array<std::uint8_t, kHeaderSize> header{};
  WriteLE<std::uint32_t>(header.data(), version);
  // The length counts its own four bytes: names "a" and "bc" give 5 entry bytes and a length of 9.
  WriteLE<std::uint32_t>(header.data() + kLengthOffset, static_cast<std::uint32_t>(4 + entriesSize));
  return header;
}

std::vector<std::uint8_t> TLockFileList::EncodeEntries(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> entries;
  for (const std::string& name : names) {
    const std::size_t length = std::min(name.size(), kMaxNameLength);
    const std::size_t at = entries.size();
    entries.resize(at + 1 + length);
    WriteShortString(entries.data() + at, name, length);
  }
  return entries;
}

std::optional<std::vector<std::string>> TLockFileList::DecodeEntries(std::span<const std::uint8_t> entries) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < entries.size();) {
    const std::size_t length = entries[at];
    // An empty span decodes to an empty list. Bytes 3, 'a', 'b' need 4 bytes, have only 3, and
    // fail.
    if (at + 1 + length > entries.size()) return std::nullopt;
    names.push_back(ReadShortString(entries.data() + at, length));
    at += 1 + length;
  }
  return names;
}

}  // namespace kura
