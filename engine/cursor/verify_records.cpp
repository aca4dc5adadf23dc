// The records stage of verifying and repairing a table.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/kura_engine_error.h"
#include "engine/cursor/verify_pass.h"
#include "engine/storage/blobs/blob_buffer.h"
#include "engine/storage/blobs/blob_chain.h"
#include "engine/storage/blobs/blob_slot.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_engine.h"

namespace kura {
namespace {

// A BLOB value a repair writes anew: the stored bytes recovered, or nothing (NULL).
struct TBlobMend {
  // The slot whose BLOB field is rewritten; `field` points at the descriptor CheckRecord was
  // walking.
  std::uint32_t slot = 0;
  const TFieldDescriptor* field = nullptr;
  // nullopt makes MendBlobs write an empty BLOB slot, so the value reads as NULL.
  std::optional<std::vector<std::uint8_t>> stored;
};

// Run walks every slot once and gathers the deleted and live slots, the RecordIDs, the largest
// AutoInc value and the BLOB blocks the chains reach. The header checks then judge the header
// against what was gathered. Repairs that need every slot seen first (new RecordIDs, the free
// chains, the rewritten BLOBs) wait until after the walk.
class TRecordsStage {
 public:
  explicit TRecordsStage(TVerifyPass& pass);
  void Run();

 private:
  void CheckRecord(std::uint32_t slot);
  void CheckRecordID(std::uint32_t slot, std::int32_t recordID);
  // Returns whether the hash was mended in `record`.
  bool CheckHash(std::uint32_t slot, std::span<std::uint8_t> record);
  void CheckBlob(std::uint32_t slot, std::span<const std::uint8_t> record, const TFieldDescriptor& field);
  // The stored bytes of a broken value that are worth keeping.
  std::optional<std::vector<std::uint8_t>> Recoverable(const TFieldDescriptor& field,
                                                       std::vector<std::uint8_t> stored) const;
  void CheckRecordCounters();
  void CheckFreeChain();
  void CheckFreeBlocks();
  void MendBlobs();
  // Edits made through this reference reach the file only after MarkHeaderChanged, which each
  // repair below calls.
  TDataFileHeader& Header() const { return pass_.table.DataFile().Header(); }

  TVerifyPass& pass_;
  TDataTable& table_;
  const std::uint32_t slots_;
  // Null when the table has no BLOB file; every BLOB step is skipped then.
  TBlobFile* blobFile_;
  TRecordsBitmap deleted_;
  // RecordIDs already claimed by an earlier slot, used to spot repeats.
  std::unordered_set<std::int32_t> recordIDs_;
  std::int32_t maxRecordID_ = 0;
  // Slots whose RecordID a repair replaces once every RecordID is known.
  std::vector<std::uint32_t> invalidRecordIDs_;
  // Stays 0 when no live record holds an AutoInc value, which skips the header check.
  std::int32_t maxAutoInc_ = 0;
  // Blocks of every chain followed (a broken one up to its fault), and of the sound ones.
  TRecordsBitmap reachedBlocks_;
  // Always a subset of reachedBlocks_, holding only the blocks of chains that checked sound.
  TRecordsBitmap keptBlocks_;
  // Filled only in a repair, and used by MendBlobs once the free block list has been rebuilt.
  std::vector<TBlobMend> blobMends_;
};

TRecordsStage::TRecordsStage(TVerifyPass& pass)
    : pass_(pass),
      table_(pass.table),
      slots_(pass.Slots()),
      blobFile_(pass.table.BlobFile()),
      deleted_(static_cast<std::int32_t>(slots_)) {
  pass_.liveRecords.SetSize(static_cast<std::int32_t>(slots_));
  // Without a BLOB file both block bitmaps have size 0.
  const auto blocks = static_cast<std::int32_t>(blobFile_ != nullptr ? blobFile_->SlotCount() : 0);
  reachedBlocks_.SetSize(blocks);
  keptBlocks_.SetSize(blocks);
}

// MendBlobs runs last, after CheckFreeBlocks has returned the blocks of broken chains to the free
// list.
void TRecordsStage::Run() {
  pass_.log.Records();
  for (std::uint32_t slot = 1; slot <= slots_; ++slot) {
    // An exception from one slot is logged and the walk goes on, so one bad slot still leaves the
    // others checked and progress reported.
    try {
      CheckRecord(slot);
    } catch (const std::exception& error) {
      pass_.log.UnexpectedError(error.what(), slot);
    }
    pass_.ReportProgress(slot);
  }
  CheckRecordCounters();
  CheckFreeChain();
  if (blobFile_ != nullptr) CheckFreeBlocks();
  if (pass_.repair) MendBlobs();
}

void TRecordsStage::CheckRecord(std::uint32_t slot) {
  std::vector<std::uint8_t> record = SlotBytes(table_, slot);
  // A deleted slot has no RecordID, hash or fields to check; it only matters to the free chain.
  if (IsDeletedSlot(record)) {
    deleted_.Include(static_cast<std::int32_t>(slot));
    return;
  }
  // The slot is marked live before its checks, so a slot whose checks throw still counts as a
  // record.
  pass_.liveRecords.Include(static_cast<std::int32_t>(slot));
  CheckRecordID(slot, RecordIDOf(record));
  const bool mended = CheckHash(slot, record);
  for (const TFieldDescriptor& field : pass_.fields.Fields()) {
    if (field.computed) continue;
    if (IsAutoIncType(field.type, field.subtype) && FieldValuePresent(record, field)) {
      maxAutoInc_ = std::max(maxAutoInc_, ReadLE<std::int32_t>(FieldValueBytes(std::span(record), field).data()));
    } else if (IsBlobType(field.type) && blobFile_ != nullptr) {
      CheckBlob(slot, record, field);
    }
  }
  // The mended hash goes back to the cache before MendBlobs or CheckRecordCounters re-read this
  // slot.
  if (mended) WriteSlot(table_, slot, record);
}

// A RecordID below 1 is always invalid; with slots 3 and 7 both holding 12, slot 3 keeps it and
// slot 7 is queued for a new one.
void TRecordsStage::CheckRecordID(std::uint32_t slot, std::int32_t recordID) {
  // The first record with a RecordID keeps it; a later one with the same is the invalid one.
  if (recordID >= 1 && recordIDs_.insert(recordID).second) {
    maxRecordID_ = std::max(maxRecordID_, recordID);
    return;
  }
  pass_.log.InvalidRecordID(slot, recordID);
  invalidRecordIDs_.push_back(slot);
}

// CheckHash can set the hash in `record` only in a repair; a verify only logs the mismatch.
bool TRecordsStage::CheckHash(std::uint32_t slot, std::span<std::uint8_t> record) {
  const TMd5Digest hash = ComputeRecordHash(record, pass_.fields.Fields());
  if (hash == RecordHashOf(record)) return false;
  pass_.log.InvalidChecksum(slot, RecordIDOf(record));
  if (!pass_.repair) return false;
  SetRecordHash(record, hash);
  return true;
}

void TRecordsStage::CheckBlob(std::uint32_t slot, std::span<const std::uint8_t> record,
                              const TFieldDescriptor& field) {
  const TBlobSlot blob = ReadBlobSlot(record, field);
  // No presence flag and no first block is a NULL value with nothing to follow.
  if (!blob.present && blob.reference.firstBlock == 0) return;
  TBlobChainCheck check;
  // A presence flag that disagrees with the first block (present with block 0, or absent with a
  // block) is faulted without reading any chain.
  if (blob.present == (blob.reference.firstBlock != 0)) {
    check = CheckBlobChain(*blobFile_, blob.reference, reachedBlocks_);
  } else {
    check.fault = TBlobChainFault::bfInvalidOffset;
  }
  // Every block followed counts as reached, so the free list may not claim it, but only a sound
  // chain's blocks are kept, so a repair frees the rest.
  for (const std::uint32_t block : check.blocks) {
    reachedBlocks_.Include(static_cast<std::int32_t>(block));
    if (check.fault == TBlobChainFault::bfNone) keptBlocks_.Include(static_cast<std::int32_t>(block));
  }
  if (check.fault == TBlobChainFault::bfNone) return;
  pass_.log.BlobFault(check.fault, slot, field.name);
  if (!pass_.repair) return;
  // A lost value is still queued with nullopt so that its field is set to NULL.
  std::optional<std::vector<std::uint8_t>> stored = Recoverable(field, std::move(check.stored));
  if (!stored) pass_.log.BlobLost(field.name, slot);
  blobMends_.push_back({.slot = slot, .field = &field, .stored = std::move(stored)});
}

std::optional<std::vector<std::uint8_t>> TRecordsStage::Recoverable(const TFieldDescriptor& field,
                                                                     std::vector<std::uint8_t> stored) const {
  // Bytes of an uncompressed value are kept even when the chain broke part way.
  if (stored.empty()) return std::nullopt;
  if (field.compression == 0) return stored;
  // A compressed value is one zlib stream: a piece of it is no value.
  try {
    // Only a whole stream decompressing within TBlobBuffer::kMaxLength counts; the result is
    // discarded and the compressed bytes are kept.
    table_.Engine().DecompressBuffer(stored, TBlobBuffer::kMaxLength);
  } catch (const EKuraEngineError&) {
    return std::nullopt;
  }
  return stored;
}

void TRecordsStage::CheckRecordCounters() {
  TDataFileHeader& header = Header();
  // The last RecordID is raised before new RecordIDs are handed out below, so the header is not
  // below a RecordID already in use when NextRecordID is taken.
  if (maxRecordID_ > 0 && header.lastRecordID < static_cast<std::uint32_t>(maxRecordID_)) {
    pass_.log.Problem("The data header's last record ID " + std::to_string(header.lastRecordID) +
                      " is below the record ID " + std::to_string(maxRecordID_) + " a record holds");
    if (pass_.repair) table_.RaiseLastRecordID(maxRecordID_);
  }
  if (pass_.repair) {
    // Each slot gets a new RecordID and it is recorded in the header before the next slot takes
    // one.
    for (const std::uint32_t slot : invalidRecordIDs_) {
      std::vector<std::uint8_t> record = SlotBytes(table_, slot);
      const auto recordID = static_cast<std::int32_t>(table_.NextRecordID());
      SetRecordID(record, recordID);
      WriteSlot(table_, slot, record);
      table_.RaiseLastRecordID(recordID);
    }
  }
  if (maxAutoInc_ > 0 && header.lastAutoIncValue < static_cast<std::uint32_t>(maxAutoInc_)) {
    pass_.log.Problem("The data header's last AutoInc value " + std::to_string(header.lastAutoIncValue) +
                      " is below the value " + std::to_string(maxAutoInc_) + " a record holds");
    if (pass_.repair) table_.RaiseLastAutoIncValue(maxAutoInc_);
  }
  // Live slots, including those whose checks threw, give the count the header must hold.
  const auto live = static_cast<std::uint32_t>(pass_.liveRecords.CountSet());
  if (header.recordCount != live) {
    pass_.log.Problem("The data header counts " + std::to_string(header.recordCount) + " records, the table holds " +
                      std::to_string(live));
    if (pass_.repair) {
      header.recordCount = live;
      table_.DataFile().MarkHeaderChanged();
    }
  }
}

// Walks the free chain from firstFreeSlot through each slot's link; a slot that is not deleted, or
// a slot reached twice, breaks the walk, and the chain must also hold every deleted slot.
void TRecordsStage::CheckFreeChain() {
  TDataFileHeader& header = Header();
  TRecordsBitmap chained(static_cast<std::int32_t>(slots_));
  bool sound = true;
  for (std::uint32_t slot = header.firstFreeSlot; slot != 0;) {
    const auto number = static_cast<std::int32_t>(slot);
    if (!deleted_.Test(number) || chained.Test(number)) {
      sound = false;
      break;
    }
    chained.Include(number);
    slot = RecordLink(SlotBytes(table_, slot));
  }
  // With slots 2, 5 and 9 deleted, the chain 9→2 is sound but misses 5 and is rebuilt.
  if (sound && chained.CountSet() == deleted_.CountSet()) return;
  pass_.log.Problem("The chain of deleted record slots in the data header is invalid");
  if (!pass_.repair) return;
  // Linked anew from the last deleted slot down, so the first is reused first.
  std::uint32_t head = 0;
  // FindPrior steps to the next lower deleted slot, starting above the last slot; for 2, 5 and 9
  // the links become 9→0, 5→9, 2→5 and the head is 2, and only slots whose link changes are
  // written.
  for (std::int32_t slot = deleted_.Size() + 1; deleted_.FindPrior(slot);) {
    const auto number = static_cast<std::uint32_t>(slot);
    std::vector<std::uint8_t> bytes = SlotBytes(table_, number);
    if (RecordLink(bytes) != head) {
      SetRecordLink(bytes, head);
      WriteSlot(table_, number, bytes);
    }
    head = number;
  }
  header.firstFreeSlot = head;
  table_.DataFile().MarkHeaderChanged();
}

void TRecordsStage::CheckFreeBlocks() {
  TBlobFileHeader& header = blobFile_->Header();
  TRecordsBitmap listed(reachedBlocks_.Size());
  bool sound = true;
  // A block is out of range, already reached by a chain or listed twice (a cycle) breaks the walk.
  for (std::int64_t block = header.firstFreeBlock; block != 0;) {
    const auto number = static_cast<std::int32_t>(block);
    if (block < 0 || block > reachedBlocks_.Size() || reachedBlocks_.Test(number) || listed.Test(number)) {
      sound = false;
      break;
    }
    listed.Include(number);
    const TBlockLookup lookup = blobFile_->GetBlock(static_cast<std::uint32_t>(block));
    if (!lookup.ok) blobFile_->RaiseCorruptBuffer();
    // The pin holds the block in the cache while its header's next link is read.
    const TBufferPin pin(lookup.block);
    block = lookup.block->BlockHeader().nextBlock;
  }
  // Complete means every block is either free or reached by some chain.
  const bool complete = listed.CountSet() + reachedBlocks_.CountSet() == reachedBlocks_.Size();
  if (!(sound && complete)) pass_.log.Problem("The list of free blocks in the BLOB header is invalid");
  // Pending mends force a rebuild even of a sound list, because the blocks of broken chains are
  // reached but neither kept nor free.
  if (!pass_.repair || (sound && complete && blobMends_.empty())) return;
  // Every block no sound chain holds is free, the blocks of broken chains included.
  std::vector<std::uint32_t> unused;
  for (std::int32_t block = 1; block <= keptBlocks_.Size(); ++block) {
    if (!keptBlocks_.Test(block)) unused.push_back(static_cast<std::uint32_t>(block));
  }
  header.firstFreeBlock = 0;
  blobFile_->MarkHeaderChanged();
  TBlobChains(*blobFile_).Free(unused, 0);
}

void TRecordsStage::MendBlobs() {
  for (TBlobMend& mend : blobMends_) {
    std::vector<std::uint8_t> record = SlotBytes(table_, mend.slot);
    TBlobSlot blob{};
    // Each recovered value gets a new BlobID and a new chain; the old chain's blocks were already
    // freed.
    if (mend.stored) {
      const auto blobID = static_cast<std::int32_t>(table_.TakeBlobID());
      const std::uint32_t first = TBlobChains(*blobFile_).Write(*mend.stored, blobID, {});
      blob = StoredBlobSlot({.firstBlock = static_cast<std::int32_t>(first), .blobID = blobID});
    }
    WriteBlobSlot(record, *mend.field, blob);
    WriteSlot(table_, mend.slot, record);
  }
}

}  // namespace

// A new stage for each call, so no gathered state carries over between passes.
void CheckRecords(TVerifyPass& pass) { TRecordsStage(pass).Run(); }

}  // namespace kura
