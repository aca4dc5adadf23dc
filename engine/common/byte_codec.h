#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Explicit byte-order codecs for every file layout: integers in files are little-endian,
// key fields big-endian. Layouts are never read or written by copying structs.
namespace kura {

template <typename T>
concept CodecValue = std::integral<T> || std::floating_point<T>;

namespace codec_detail {

template <typename T>
using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
             std::conditional_t<sizeof(T) == 2, std::uint16_t,
             std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

}  // namespace codec_detail

template <CodecValue T>
T ReadLE(const std::uint8_t* source) {
  codec_detail::Bits<T> bits = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) bits = static_cast<decltype(bits)>((bits << 8) | source[i]);
  return std::bit_cast<T>(bits);
}

template <CodecValue T>
void WriteLE(std::uint8_t* target, T value) {
  auto bits = std::bit_cast<codec_detail::Bits<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i, bits = static_cast<decltype(bits)>(bits >> 8)) {
    target[i] = static_cast<std::uint8_t>(bits & 0xFF);
  }
}

template <CodecValue T>
T ReadBE(const std::uint8_t* source) {
  codec_detail::Bits<T> bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<decltype(bits)>((bits << 8) | source[i]);
  return std::bit_cast<T>(bits);
}

template <CodecValue T>
void WriteBE(std::uint8_t* target, T value) {
  auto bits = std::bit_cast<codec_detail::Bits<T>>(value);
  for (std::size_t i = sizeof(T); i-- > 0; bits = static_cast<decltype(bits)>(bits >> 8)) {
    target[i] = static_cast<std::uint8_t>(bits & 0xFF);
  }
}

// A short string[capacity] occupies capacity + 1 bytes: a length byte, then the
// characters, then zeros. Reading clamps a damaged length byte to the capacity.
std::string ReadShortString(const std::uint8_t* source, std::size_t capacity);

// Writes at most `capacity` bytes of `text` (never more than 255) and zero-fills the rest.
void WriteShortString(std::uint8_t* target, std::string_view text, std::size_t capacity);

}  // namespace kura
