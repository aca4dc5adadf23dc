#pragma once

#include <cstdint>
#include <span>

#include "engine/storage/formats/blob_block.h"
#include "engine/storage/formats/field_descriptor.h"

// A BLOB field's slot in a record image: the presence byte, then the reference (first
// block and BLOB identifier). In a record buffer in memory a negative first block is an
// open BLOB handle; then the presence byte says whether the open value is non-empty.
namespace kura {

// Open BLOB handles are negative; stored references are 0 (empty) or a block number.
using TBlobHandle = std::int32_t;

constexpr bool IsBlobHandle(std::int32_t firstBlock) { return firstBlock < 0; }

struct TBlobSlot {
  bool present = false;
  TBlobReference reference{};
  friend bool operator==(const TBlobSlot&, const TBlobSlot&) = default;
};

TBlobSlot ReadBlobSlot(std::span<const std::uint8_t> record, const TFieldDescriptor& field);
void WriteBlobSlot(std::span<std::uint8_t> record, const TFieldDescriptor& field, const TBlobSlot& slot);

// A stored reference is present exactly when it names a block.
inline TBlobSlot StoredBlobSlot(const TBlobReference& reference) {
  return TBlobSlot{.present = reference.firstBlock != 0, .reference = reference};
}

}  // namespace kura
