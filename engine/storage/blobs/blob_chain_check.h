#pragma once

#include <cstdint>
#include <vector>

#include "engine/common/records_bitmap.h"
#include "engine/storage/cache/blob_file.h"
#include "engine/storage/formats/blob_block.h"

// Following the BLOB chains of a file that may be damaged, as verifying and repairing a
// table do: every fault is an answer, not an error.
namespace kura {

enum class TBlobChainFault : std::uint8_t {
  bfNone,
  // The reference leads to no first block of its value: outside the file, to a block of
  // another value or to a block that is not the first of a chain.
  bfInvalidOffset,
  // A block says it uses more content bytes than a block holds.
  bfInvalidBlockSize,
  // A link leads outside the file, to a block of another value, or a block does not link
  // back to the block before it.
  bfInvalidPointer,
  // A link leads back into the chain.
  bfRecursivePointer,
  // The chain's content differs in length from the stored length in its first block.
  bfSizeMismatch,
};

struct TBlobChainCheck {
  TBlobChainFault fault = TBlobChainFault::bfNone;
  // The blocks followed, in chain order, up to the fault (the faulty block included when
  // it was read).
  std::vector<std::uint32_t> blocks;
  // The content of those blocks: each block's used bytes, at most a block's content size.
  std::vector<std::uint8_t> stored;
};

// Follows the chain of a stored reference (first block not 0) through the cache; the
// first fault ends the walk. Blocks in `taken` belong to other values. Only a block that
// cannot be read at all raises.
TBlobChainCheck CheckBlobChain(TBlobFile& file, const TBlobReference& reference, const TRecordsBitmap& taken);

}  // namespace kura
