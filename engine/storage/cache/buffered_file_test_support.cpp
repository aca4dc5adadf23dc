/*
 * Builds small in-memory data and BLOB files, plus a fake table owner with public settings, for
 * cache tests. The create helpers write SlotPattern into every slot and leave an empty cache with
 * zeroed statistics. Rewrite changes a slot only in the cache, while DiskBytes and SlotOnDisk read
 * back what reached the file.
 */
#include "engine/storage/cache/buffered_file_test_support.h"

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura::buffer_test {

bool TFakeTable::CheckTableChanged() {
  // Counted before any early return, so tests see every check, even those that find nothing.
  ++changeChecks;
  // An exclusive table has no lock to take; a transaction already holds its table.
  if (exclusive || inTransaction || data_ == nullptr || !data_->ReadHeader()) return false;
  // ReadHeader returned true because the stored counter differs, so cached records may be stale
  // and both caches are dropped.
  data_->DropAll();
  if (blob_ != nullptr) {
    blob_->ReadHeader();
    blob_->DropAll();
  }
  return true;
}

std::vector<std::uint8_t> SlotPattern(std::uint32_t slot, std::size_t size, std::uint8_t variant) {
  std::vector<std::uint8_t> bytes(size);
  // Example: slot 2, byte 0, variant 0 gives 2*31+0+0+1 = 63; the cast keeps the low 8 bits, and a
  // different variant changes every byte.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(slot * 31 + i * 7 + variant * 101 + 1);
  return bytes;
}

namespace {

void FillSlots(TBufferedFile& file, std::uint32_t slots) {
  for (std::uint32_t slot = 1; slot <= slots; ++slot) {
    const TBufferPin pin(file.GetBuffer(slot).buffer);
    pin->SetContent(SlotPattern(slot, file.ContentSize()));
    if (auto* block = dynamic_cast<TBlock*>(pin.Get())) {
      // Only BLOB blocks carry a block header; data records are TRecord buffers and skip this.
      block->SetBlockHeader(TBlobBlockHeader{.bytesUsed = 1, .blobID = static_cast<std::int32_t>(slot)});
    }
  }
  // Buffers are written before the header; the cache is then emptied and statistics zeroed so a
  // test counts from a clean state.
  file.FlushDirty(true);
  file.WriteHeader();
  file.DropAll();
  file.ResetStatistics();
}

void CreateNamed(TBufferedFile& file, const std::string& extension) {
  file.SetInMemory(true);
  file.SetFileName(file.Owner().TableName() + extension);
  file.Create();
}

}  // namespace

void CreateDataFile(TDataFile& file, std::uint32_t slots) {
  const TBufferedFileOwner& table = file.Owner();
  std::vector<TFieldDescriptor> fields{TFieldDescriptor{.number = 1, .name = "Value", .type = kTypeInteger}};
  const TRecordLayout layout = LayoutRecord(fields);
  TDataFileHeader& header = file.Header();
  header = TDataFileHeader{};
  header.prologue.signatureDigest = table.Engine().EngineSignatureDigest();
  header.recordSize = static_cast<std::uint16_t>(layout.recordSize);
  header.fieldCount = static_cast<std::uint16_t>(fields.size());
  header.blobBlockSize = kTestBlockSize;
  header.indexPageSize = 1024;
  header.encrypted = table.Cipher().Encrypted();
  header.passwordCheckValue = table.Cipher().PasswordCheckValue();
  CreateNamed(file, ".dat");
  // WriteFieldDescriptors clears the flag SetFields raised, so a later FlushTable finds no
  // descriptors to write.
  file.SetFields(std::move(fields));
  file.WriteFieldDescriptors();
  FillSlots(file, slots);
}

void CreateBlobFile(TBlobFile& file, std::uint32_t blocks) {
  file.Header() = TBlobFileHeader{};
  file.Header().prologue.signatureDigest = file.Owner().Engine().EngineSignatureDigest();
  file.SetBlockSize(kTestBlockSize);
  CreateNamed(file, ".blb");
  FillSlots(file, blocks);
}

void Rewrite(TBufferedFile& file, std::uint32_t slot, std::uint8_t variant) {
  const TBufferPin pin(file.GetBuffer(slot).buffer);
  pin->SetContent(SlotPattern(slot, file.ContentSize(), variant));
}

std::vector<std::uint8_t> DiskBytes(TBufferedFile& file, std::uint64_t position, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  file.EnterIO();
  file.SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(position));
  const std::int64_t read = file.ReadBuffer(bytes, true);
  file.LeaveIO();
  // A short read shrinks the result, so bytes past the end of the file are simply absent.
  bytes.resize(static_cast<std::size_t>(read));
  return bytes;
}

std::vector<std::uint8_t> SlotOnDisk(TBufferedFile& file, std::uint32_t slot) {
  // Slots are 1-based after the header area; with 32-byte records slot 3 starts at
  // HeaderBytes()+64, and 1ULL keeps the product in 64 bits.
  return DiskBytes(file, file.HeaderBytes() + (slot - 1ULL) * file.SlotSize(), file.SlotSize());
}

}  // namespace kura::buffer_test
