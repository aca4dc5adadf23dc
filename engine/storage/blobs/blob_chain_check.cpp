/*
 * Walks one BLOB chain block by block through the cache, checking each block's identifier, back
 * link, used-byte count and forward link, and stops at the first fault. The bitmap `own` marks the
 * blocks already visited, so a link back into this chain is told apart from a link into another
 * value's blocks in `taken`. Content is gathered along the way, so the result carries the blocks
 * and bytes read up to the fault. The stored length from the first block is compared only once the
 * chain has ended.
 */
#include "engine/storage/blobs/blob_chain_check.h"

#include <algorithm>

#include "engine/storage/cache/buffer.h"

namespace kura {

TBlobChainCheck CheckBlobChain(TBlobFile& file, const TBlobReference& reference, const TRecordsBitmap& taken) {
  TBlobChainCheck check;
  const auto blockCount = static_cast<std::int64_t>(file.SlotCount());
  const std::size_t contentSize = file.ContentSize();
  // Block numbers run from 1 to the slot count, so 0 and negative numbers are outside the file.
  const auto inFile = [&](std::int64_t number) { return number >= 1 && number <= blockCount; };
  TRecordsBitmap own(static_cast<std::int32_t>(blockCount));
  std::int64_t number = reference.firstBlock;
  std::int64_t previous = 0;
  std::int64_t storedLength = 0;
  // A first block outside the file or owned by another value is an invalid offset, found before
  // any block is read.
  if (!inFile(number) || taken.Test(static_cast<std::int32_t>(number))) {
    check.fault = TBlobChainFault::bfInvalidOffset;
    return check;
  }
  for (;;) {
    const TBlockLookup lookup = file.GetBlock(static_cast<std::uint32_t>(number));
    // Only a shared table meets other users' changes here; the maintenance pass holds its
    // table exclusively.
    if (!lookup.ok) file.RaiseCorruptBuffer();
    const TBufferPin pin(lookup.block);
    const TBlobBlockHeader& header = lookup.block->BlockHeader();
    // The first block must carry back link 0, so a reference to a middle block of its own chain
    // fails here as an invalid offset; a later block that fails this test is an invalid pointer.
    if (header.blobID != reference.blobID || header.previousBlock != previous) {
      check.fault = previous == 0 ? TBlobChainFault::bfInvalidOffset : TBlobChainFault::bfInvalidPointer;
      return check;
    }
    if (previous == 0) storedLength = header.totalLength;
    own.Include(static_cast<std::int32_t>(number));
    check.blocks.push_back(static_cast<std::uint32_t>(number));
    // The used count is clamped, so the faulty block's content, up to one block's content size, is
    // appended before bfInvalidBlockSize is returned.
    const std::size_t used = std::min<std::size_t>(header.bytesUsed, contentSize);
    const auto content = lookup.block->Content();
    check.stored.insert(check.stored.end(), content.begin(), content.begin() + static_cast<std::ptrdiff_t>(used));
    if (header.bytesUsed > contentSize) {
      check.fault = TBlobChainFault::bfInvalidBlockSize;
      return check;
    }
    const std::int64_t next = header.nextBlock;
    if (next == 0) break;
    // Tested before the range check, so a link to a block already visited is reported as a cycle,
    // not as an invalid pointer.
    if (own.Test(static_cast<std::int32_t>(next))) {
      check.fault = TBlobChainFault::bfRecursivePointer;
      return check;
    }
    if (!inFile(next) || taken.Test(static_cast<std::int32_t>(next))) {
      check.fault = TBlobChainFault::bfInvalidPointer;
      return check;
    }
    previous = number;
    number = next;
  }
  // A negative stored length, or content that sums to another length, is a size mismatch; for
  // example 46 + 46 + 28 = 120 bytes against a stored 500.
  if (storedLength < 0 || check.stored.size() != static_cast<std::uint64_t>(storedLength)) {
    check.fault = TBlobChainFault::bfSizeMismatch;
  }
  return check;
}

}  // namespace kura
