#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/storage/cache/blob_file.h"
#include "engine/storage/formats/blob_block.h"

namespace kura {

// The block chains of BLOB values in a table's BLOB file: reading, writing in place and
// freeing, with the free-block list of the BLOB header (the block freed last is taken
// first). Every block of a value carries the value's identifier, renewed at each write, so
// that a reader holding an older reference notices that the chain is no longer its value.
// Errors name the table (through the file).
class TBlobChains {
 public:
  explicit TBlobChains(TBlobFile& file) : file_(file) {}

  // Content bytes per block: the block size less the 18-byte block header.
  std::uint32_t ContentPerBlock() const { return file_.ContentSize(); }
  // Blocks a stored value of `length` bytes takes: at least one.
  static std::uint32_t BlocksFor(std::uint64_t length, std::uint32_t contentPerBlock);

  // The stored bytes of the value `reference` names (none for first block 0). Nothing when
  // the chain carries another identifier or the table changed while a block was read: the
  // value was rewritten, the table's change check has run and the caller re-reads its
  // record. A broken link or a block pinned by another user raises 8963, a negative stored
  // length 10029, a chain shorter than its stored length 8711.
  std::optional<std::vector<std::uint8_t>> Read(const TBlobReference& reference);

  // The block numbers of the value's chain, checked before anything is changed: a block
  // carrying another identifier (the value was rewritten or freed since it was read)
  // raises 8708, a broken link or a pinned block 8963.
  std::vector<std::uint32_t> Collect(const TBlobReference& reference);

  // Writes `stored` (1 byte or more) as the value `blobID` and returns its first block.
  // The blocks of `oldChain` (as Collect gave them) are reused in order, further blocks are
  // allocated, and the rest of the old chain is freed, stamped with `blobID`. More than
  // 2147483647 bytes raise 10029.
  std::uint32_t Write(std::span<const std::uint8_t> stored, std::int32_t blobID,
                      std::span<const std::uint32_t> oldChain);

  // Frees a chain as Collect gave it: the first block is stamped with `stampID` (so that
  // readers holding the old reference notice), the others are freed in chain order, the
  // first block last.
  void Free(std::span<const std::uint32_t> chain, std::int32_t stampID);

 private:
  class TBlockPin;
  // Visits the chain's blocks, pinned, while `visit` returns true. False when the value was
  // rewritten (see Read).
  bool Walk(const TBlobReference& reference, const std::function<bool(const TBlock&)>& visit);
  // The block `number` for a change: outside the file or pinned elsewhere 8963; a table
  // that changed while the block was read (no write lock held) 8708.
  TBlockPin Fetch(std::uint32_t number);
  // The head of the free list, or a block appended at the end; cleared (and dirty, so
  // that it stays cached until written).
  std::uint32_t Allocate();
  // Puts the block in front of the free list; its other bytes stay as they are.
  void FreeBlock(TBlock& block);
  bool InFile(std::int64_t number) const;
  void CheckNotShared(const TBlock& block) const;

  TBlobFile& file_;
};

}  // namespace kura
