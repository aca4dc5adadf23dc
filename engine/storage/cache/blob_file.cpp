/*
 * Caches the BLOB file of a table as TBlock buffers on top of TBufferedFile. Each block's slot on
 * disk is the encoded block header followed by the content, and TBuffer deciphers and enciphers
 * the slot as one unit. TBlobFile supplies the hooks the generic buffered file calls: the slot and
 * content sizes, the slot count taken from the header's nextBlock, reading and writing the header
 * through the cipher, the cache budget from engine limits, and the bookkeeping for an appended
 * block. SetBlockSize must come before any block is fetched, because each buffer's content is
 * sized from ContentSize when it is made.
 */
#include "engine/storage/cache/blob_file.h"

#include <array>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/formats/table_sizes.h"

namespace kura {

void TBlock::SetBlockHeader(const TBlobBlockHeader& header) noexcept {
  blockHeader_ = header;
  // The header lives outside the content, so the dirty flag is set here; through SetDirty the
  // directory moves the block to its dirty list, and the block is written out with the rest.
  MarkDirty();
}

void TBlock::CopyFrom(const TBuffer& other) {
  TBuffer::CopyFrom(other);
  // The other buffer may be a plain TBuffer. Its header then resets to the default, so a stale
  // header from an earlier slot is not carried over.
  const auto* block = dynamic_cast<const TBlock*>(&other);
  blockHeader_ = block != nullptr ? block->blockHeader_ : TBlobBlockHeader{};
}

void TBlock::Reset(std::uint32_t number) {
  TBuffer::Reset(number);
  blockHeader_ = {};
}

bool TBlock::Equals(const TBuffer& other) const {
  const auto* block = dynamic_cast<const TBlock*>(&other);
  // Buffers of another kind never compare equal, even with the same content.
  return block != nullptr && blockHeader_ == block->blockHeader_ && TBuffer::Equals(other);
}

void TBlock::TakeSlotBytes(std::span<const std::uint8_t> plain) {
  // `plain` must hold at least kBlobBlockHeaderSize bytes. TBuffer copies at most the content size
  // from the remainder.
  blockHeader_ = DecodeBlobBlockHeader(plain.first<kBlobBlockHeaderSize>());
  TBuffer::TakeSlotBytes(plain.subspan(kBlobBlockHeaderSize));
}

void TBlock::MakeSlotBytes(std::span<std::uint8_t> plain) const {
  EncodeBlobBlockHeader(blockHeader_, plain.first<kBlobBlockHeaderSize>());
  // TBuffer fills the rest of the slot and zeroes whatever the content leaves free.
  TBuffer::MakeSlotBytes(plain.subspan(kBlobBlockHeaderSize));
}

TBlobFile::TBlobFile(TBufferedFileOwner& owner) : TBufferedFile(owner) {}

void TBlobFile::SetBlockSize(std::uint32_t blockSize) {
  // Validity is checked before the equality test, so an invalid size raises even while the size is
  // still unset (0).
  if (!BlobBlockSizeValid(blockSize)) RaiseFileError(kErrHeaderCorrupt);
  if (blockSize == blockSize_) return;
  // Buffers are sized to the block size they were made for.
  DropAll();
  blockSize_ = blockSize;
  // This runs after DropAll, so no buffer made for the old content size survives the resizing.
  SizeCache();
}

TBlockLookup TBlobFile::GetBlock(std::uint32_t number, TReadAhead readAhead) {
  const TBufferLookup lookup = GetBuffer(number, readAhead);
  // The cast relies on this file's buffers coming from NewBuffer, which builds a TBlock. A null
  // buffer passes through unchanged when !ok.
  return {static_cast<TBlock*>(lookup.buffer), lookup.ok};
}

std::uint64_t TBlobFile::HeaderBytes() const { return kFileHeaderSize; }

std::uint32_t TBlobFile::ContentSize() const {
  // An unset size (0) gives 0 instead of wrapping round below zero.
  return blockSize_ > kBlobBlockHeaderSize ? blockSize_ - static_cast<std::uint32_t>(kBlobBlockHeaderSize) : 0;
}

// Blocks are numbered from 1, and nextBlock is the number the next appended block takes, so
// nextBlock 7 means 6 blocks. A nextBlock of 0 also gives 0.
std::uint32_t TBlobFile::SlotCount() const { return header_.nextBlock > 0 ? header_.nextBlock - 1 : 0; }

bool TBlobFile::ReadHeader() {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  ReadAt(0, bytes);
  Cipher().DecipherBuffer(bytes);
  // The counter is saved before header_ is overwritten; a different counter on disk reports a
  // changed file.
  const std::uint32_t heldCounter = header_.prologue.changeCounter;
  const TBlobFileHeader read = DecodeBlobFileHeader(bytes);
  // The check runs before header_ is replaced, so if it raises, the header held in memory stays as
  // it was.
  CheckFileIdentity(Errors(), GetFileName(), read.prologue, Owner().Engine().EngineSignatureDigest());
  header_ = read;
  return header_.prologue.changeCounter != heldCounter;
}

void TBlobFile::WriteHeader() {
  // The header in memory moves on only once the write succeeded.
  TBlobFileHeader written = header_;
  std::array<std::uint8_t, kFileHeaderSize> bytes = TakeBlobHeaderForWrite(written);
  Cipher().EncipherBuffer(bytes);
  WriteAt(0, bytes);
  header_ = written;
}

void TBlobFile::MarkHeaderChanged() { MarkBlobHeaderChanged(header_); }

std::unique_ptr<TBuffer> TBlobFile::NewBuffer() { return std::make_unique<TBlock>(*this); }

TBufferBudget TBlobFile::Budget() const {
  const TEngineServices& engine = Owner().Engine();
  return {engine.MaxTableBlobBufferSize(), engine.MaxTableBlobBufferCount(), kBufferOverhead};
}

std::uint32_t TBlobFile::ReadAheadLimitFor(std::uint32_t /*capacity*/) const { return 1; }

std::uint16_t TBlobFile::CorruptBufferError() const { return kErrBlobBuffersCorrupt; }

void TBlobFile::CheckRoomForSlot() const {
  // The check uses the current size before the append. A limit equal to DataSize still lets one
  // block be added; one byte less raises table full.
  if (DataSize() > Owner().MaxTableDataSize()) RaiseTableFull();
}

void TBlobFile::CountAppendedSlot() {
  // The appended block took the old nextBlock number. The header is flagged so that it is written
  // out.
  ++header_.nextBlock;
  MarkBlobHeaderChanged(header_);
}

void TBlobFile::ResetHeaderToEmpty() { ResetBlobHeaderToEmpty(header_); }

}  // namespace kura
