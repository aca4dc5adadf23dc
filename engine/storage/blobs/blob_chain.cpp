/*
 * Reads, writes and frees BLOB values stored as doubly linked chains of blocks, each block stamped
 * with the value's ID and the first also holding the total length. Walk follows nextBlock links
 * from a reference, pinning and checking each block, until the visitor stops or the chain ends;
 * Read and Collect are built on it. Write reuses an old chain's blocks in order, takes more from
 * the free list or appends new ones, and frees the leftover tail. Freed blocks are pushed onto a
 * list headed by firstFreeBlock in the file header and linked through nextBlock.
 */
#include "engine/storage/blobs/blob_chain.h"

#include <algorithm>
#include <limits>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/cache/buffer.h"

namespace kura {
namespace {

// The stored length is a signed 32-bit field.
constexpr std::uint64_t kMaxStoredLength = std::numeric_limits<std::int32_t>::max();

// Rewrites only the ID and keeps links and lengths, so a Walk holding a reference with another ID
// stops at its ID check.
void Stamp(TBlock& block, std::int32_t blobID) {
  TBlobBlockHeader header = block.BlockHeader();
  header.blobID = blobID;
  block.SetBlockHeader(header);
}

}  // namespace

// A pinned block, released on every path.
class TBlobChains::TBlockPin {
 public:
  explicit TBlockPin(TBlock* block) noexcept : pin_(block) {}
  TBlock& operator*() const noexcept { return *static_cast<TBlock*>(pin_.Get()); }
  TBlock* operator->() const noexcept { return static_cast<TBlock*>(pin_.Get()); }
  void Release() noexcept { pin_.Release(); }

 private:
  TBufferPin pin_;
};

// Ceiling division with a floor of one, so an empty value still gets a block for its header; e.g.
// 1000 bytes at 480 per block gives (1000 + 479) / 480 = 3.
std::uint32_t TBlobChains::BlocksFor(std::uint64_t length, std::uint32_t contentPerBlock) {
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (length + contentPerBlock - 1) / contentPerBlock));
}

std::optional<std::vector<std::uint8_t>> TBlobChains::Read(const TBlobReference& reference) {
  std::vector<std::uint8_t> bytes;
  std::size_t storedLength = 0;
  bool first = true;
  const bool current = Walk(reference, [&](const TBlock& block) {
    if (first) {
      first = false;
      // A negative length is rejected before the cast to size_t would make it huge.
      if (block.BlockHeader().totalLength < 0) file_.RaiseFileError(kErrInvalidBlobLength);
      storedLength = static_cast<std::size_t>(block.BlockHeader().totalLength);
      // A corrupt length cannot make us reserve more than the file holds.
      bytes.reserve(std::min<std::uint64_t>(storedLength, std::uint64_t{file_.SlotCount()} * ContentPerBlock()));
    }
    // Bounded by the block's capacity, its own bytesUsed and what remains, so a corrupt bytesUsed
    // or extra blocks cannot read past the content or past storedLength.
    const std::size_t take = std::min({std::size_t{ContentPerBlock()}, std::size_t{block.BlockHeader().bytesUsed},
                                       storedLength - bytes.size()});
    bytes.insert(bytes.end(), block.Content().begin(), block.Content().begin() + static_cast<std::ptrdiff_t>(take));
    // Returning false once the length is reached ends Walk as a success without visiting later
    // blocks.
    return bytes.size() < storedLength;
  });
  // A chain changed by another user gives no value rather than an error.
  if (!current) return std::nullopt;
  if (bytes.size() < storedLength) file_.RaiseFileError(kErrEndOfBlob);
  return bytes;
}

std::vector<std::uint32_t> TBlobChains::Collect(const TBlobReference& reference) {
  std::vector<std::uint32_t> chain;
  const bool current = Walk(reference, [&chain](const TBlock& block) {
    chain.push_back(block.Number());
    return true;
  });
  // Unlike Read, a changed chain is an error here.
  if (!current) file_.RaiseFileError(kErrRecordChanged);
  return chain;
}

bool TBlobChains::Walk(const TBlobReference& reference, const std::function<bool(const TBlock&)>& visit) {
  // First block 0 is an empty value: nothing is visited and the chain counts as current.
  if (reference.firstBlock == 0) return true;
  // A first block beyond the blocks we know of may have been appended by another user.
  if (!InFile(reference.firstBlock)) {
    // If the table changed the reference is stale; otherwise an out-of-range first block means
    // corruption.
    if (file_.Owner().CheckTableChanged()) return false;
    file_.RaiseCorruptBuffer();
  }
  std::int64_t number = reference.firstBlock;
  // A chain never has more blocks than the file: more means its links form a cycle.
  for (std::uint32_t visited = 1;; ++visited) {
    if (visited > file_.SlotCount()) file_.RaiseCorruptBuffer();
    const TBlockLookup lookup = file_.GetBlock(static_cast<std::uint32_t>(number));
    if (!lookup.ok) return false;
    TBlockPin block(lookup.block);
    CheckNotShared(*block);
    // A different ID means the block now belongs to another value, so the chain is reported as not
    // current whatever CheckTableChanged returns.
    if (block->BlockHeader().blobID != reference.blobID) {
      block.Release();
      file_.Owner().CheckTableChanged();
      return false;
    }
    if (!visit(*block)) return true;
    number = block->BlockHeader().nextBlock;
    if (number == 0) return true;
    // Unlike the first block, a link outside the file is always corruption.
    if (!InFile(number)) file_.RaiseCorruptBuffer();
  }
}

std::uint32_t TBlobChains::Write(std::span<const std::uint8_t> stored, std::int32_t blobID,
                                 std::span<const std::uint32_t> oldChain) {
  if (stored.size() > kMaxStoredLength) file_.RaiseFileError(kErrInvalidBlobLength);
  const std::size_t contentPerBlock = ContentPerBlock();
  const std::uint32_t blockCount = BlocksFor(stored.size(), ContentPerBlock());
  // The old chain is reused in place; only its tail is extended or freed.
  const std::size_t reused = std::min<std::size_t>(blockCount, oldChain.size());
  std::vector<std::uint32_t> blocks(oldChain.begin(), oldChain.begin() + static_cast<std::ptrdiff_t>(reused));
  while (blocks.size() < blockCount) blocks.push_back(Allocate());

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::span<const std::uint8_t> piece =
        stored.subspan(i * contentPerBlock, std::min(contentPerBlock, stored.size() - i * contentPerBlock));
    TBlockPin block = Fetch(blocks[i]);
    block->SetContent(piece);
    block->SetBlockHeader(TBlobBlockHeader{
        .previousBlock = i == 0 ? 0 : static_cast<std::int32_t>(blocks[i - 1]),
        .nextBlock = i + 1 == blocks.size() ? 0 : static_cast<std::int32_t>(blocks[i + 1]),
        .bytesUsed = static_cast<std::uint16_t>(piece.size()),
        .blobID = blobID,
        .totalLength = i == 0 ? static_cast<std::int32_t>(stored.size()) : 0,
    });
  }
  for (const std::uint32_t number : oldChain.subspan(reused)) {
    TBlockPin block = Fetch(number);
    Stamp(*block, blobID);
    FreeBlock(*block);
  }
  // Never empty, since BlocksFor returns at least one.
  return blocks.front();
}

void TBlobChains::Free(std::span<const std::uint32_t> chain, std::int32_t stampID) {
  if (chain.empty()) return;
  // Each Fetch pin is a temporary released at the end of its statement, so fetching the first
  // block again later does not trip CheckNotShared.
  Stamp(*Fetch(chain.front()), stampID);
  for (const std::uint32_t number : chain.subspan(1)) FreeBlock(*Fetch(number));
  // Freed last, so the first block ends at the head of the free list.
  FreeBlock(*Fetch(chain.front()));
}

TBlobChains::TBlockPin TBlobChains::Fetch(std::uint32_t number) {
  if (!InFile(number)) file_.RaiseCorruptBuffer();
  const TBlockLookup lookup = file_.GetBlock(number);
  // Only a writer without the table's write lock can meet a change of another user here.
  if (!lookup.ok) file_.RaiseFileError(kErrRecordChanged);
  TBlockPin block(lookup.block);
  CheckNotShared(*block);
  return block;
}

std::uint32_t TBlobChains::Allocate() {
  TBlobFileHeader& header = file_.Header();
  const std::uint32_t freeHead = header.firstFreeBlock;
  // No free block: the cache appends one (counted in the header).
  TBlockPin block = freeHead != 0 ? Fetch(freeHead) : TBlockPin(file_.GetBlock(file_.SlotCount() + 1).block);
  if (freeHead != 0) {
    const std::int32_t nextFree = block->BlockHeader().nextBlock;
    if (nextFree != 0 && !InFile(nextFree)) file_.RaiseCorruptBuffer();
    header.firstFreeBlock = static_cast<std::uint32_t>(nextFree);
    file_.MarkHeaderChanged();
  }
  // A block taken from the free list still holds its free-list link and old ID, so both header and
  // content are cleared.
  block->SetBlockHeader({});
  block->SetContent({});
  return block->Number();
}

void TBlobChains::FreeBlock(TBlock& block) {
  TBlobFileHeader& header = file_.Header();
  TBlobBlockHeader blockHeader = block.BlockHeader();
  // Pushes onto the free list head; blobID and the other header fields are kept.
  blockHeader.nextBlock = static_cast<std::int32_t>(header.firstFreeBlock);
  block.SetBlockHeader(blockHeader);
  header.firstFreeBlock = block.Number();
  file_.MarkHeaderChanged();
}

// Block numbers start at 1 and 0 means none; the 64-bit parameter also rejects negative 32-bit
// links.
bool TBlobChains::InFile(std::int64_t number) const { return number >= 1 && number <= file_.SlotCount(); }

void TBlobChains::CheckNotShared(const TBlock& block) const {
  // Our pin is the only one a block may have while a chain is read or changed.
  if (block.PinCount() > 1) file_.RaiseCorruptBuffer();
}

}  // namespace kura
