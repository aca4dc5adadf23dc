#pragma once

#include <cstdint>

// The table-wide sizes chosen at creation: index page size and BLOB block size, both
// multiples of 8 within their ranges.
namespace kura {

inline constexpr std::uint32_t kTableSizeGranule = 8;
inline constexpr std::uint32_t kMinIndexPageSize = 1024;
inline constexpr std::uint32_t kMaxIndexPageSize = 16384;
inline constexpr std::uint32_t kMinBlobBlockSize = 64;
inline constexpr std::uint32_t kMaxBlobBlockSize = 65536;
inline constexpr std::uint32_t kMaxSecondaryIndexCount = 30;

// Sizes given at creation are rounded up to the next multiple of 8.
constexpr std::uint64_t RoundUpToTableSizeGranule(std::uint64_t size) {
  return (size + kTableSizeGranule - 1) / kTableSizeGranule * kTableSizeGranule;
}

constexpr bool IndexPageSizeValid(std::uint64_t size) {
  return size % kTableSizeGranule == 0 && size >= kMinIndexPageSize && size <= kMaxIndexPageSize;
}

constexpr bool BlobBlockSizeValid(std::uint64_t size) {
  return size % kTableSizeGranule == 0 && size >= kMinBlobBlockSize && size <= kMaxBlobBlockSize;
}

}  // namespace kura
