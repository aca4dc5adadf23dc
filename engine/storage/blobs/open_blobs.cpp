/*
 * Keeps the open BLOB images of a cursor. OpenBlob reads a stored chain, inflating it for a
 * compressed field, into a TBlobBuffer and puts the image's negative handle into the record
 * buffer's slot in place of the first block. Reads, writes and truncations then work only on the
 * image and keep the presence byte in step. StoreBlobs is the only method that changes the BLOB
 * file: it checks, compresses and collects old chains first, then writes or frees chains, then
 * puts stored references back and drops the images. FreeBlob and FreeAllBlobs drop images without
 * writing, so abandoned edits leave stored values as they were.
 */
#include "engine/storage/blobs/open_blobs.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {

// A changed image on its way into the file, prepared before anything is changed.
struct TPendingWrite {
  // Points into images_ and stays valid until the last loop of StoreBlobs drops the image.
  TBlobBuffer* image = nullptr;
  // Set for a compressed field; the content itself is stored otherwise.
  std::optional<std::vector<std::uint8_t>> deflated{};
  // Blocks of the chain the image was loaded from, collected up front so that a broken chain
  // raises before any write, and so that Write can reuse the blocks and Free can release them.
  std::vector<std::uint32_t> oldChain{};

  std::span<const std::uint8_t> Stored() const {
    return deflated ? std::span<const std::uint8_t>(*deflated) : image->Content();
  }
};

}  // namespace

TOpenBlobs::TOpenBlobs(TBlobOwner& owner) : owner_(owner) {}

TOpenedBlob TOpenBlobs::OpenBlob(const TFieldDescriptor& field, std::span<std::uint8_t> record,
                                 TBlobOpenMode mode) {
  if (!IsBlobType(field.type) || field.computed) {
    TBufferedFileOwner& table = owner_.BlobTable();
    table.Engine().RaiseEngineError(kErrInvalidBlobField, {.table = table.TableName(), .field = field.name});
  }
  // The test for an image already held comes before the limit check, so reopening an open image
  // never counts against kMaxOpenBlobs.
  if (TBlobBuffer* image = HeldImage(field, record)) {
    image->AddOpen();
    if (mode == TBlobOpenMode::bomReadWrite) image->MakeWritable();
    return {image->Handle(), image->Size()};
  }
  if (images_.size() >= kMaxOpenBlobs) Raise(kErrTooManyOpenBlobs);

  // ReadValue yields nothing when the chain no longer matches this reference.
  TBlobReference reference = ReadBlobSlot(record, field).reference;
  std::optional<std::vector<std::uint8_t>> content = ReadValue(field, reference);
  if (!content) {
    // Rewritten under our record: its current reference names the value now.
    reference = RereadReference(field, record);
    // The buffer takes the re-read reference before the second read, so it already names the
    // current value.
    WriteBlobSlot(record, field, StoredBlobSlot(reference));
    content = ReadValue(field, reference);
    if (!content) Raise(kErrBlobBuffersCorrupt);
  }
  auto image = std::make_unique<TBlobBuffer>(NewHandle(), field, reference, RecordLink(record), mode, record);
  image->Load(std::move(*content));
  // The handle replaces the first block and the blobID is kept. A new record opens with size 0, so
  // present stays false until a write grows it.
  WriteBlobSlot(record, field,
                TBlobSlot{.present = image->Size() != 0, .reference = {image->Handle(), reference.blobID}});
  images_.push_back(std::move(image));
  return {images_.back()->Handle(), images_.back()->Size()};
}

std::uint32_t TOpenBlobs::ReadBlob(TBlobHandle handle, std::uint32_t offset, std::span<std::uint8_t> dest) const {
  return Require(handle).Read(offset, dest);
}

void TOpenBlobs::WriteBlob(TBlobHandle handle, std::uint32_t offset, std::span<const std::uint8_t> source) {
  TBlobBuffer& image = Require(handle);
  // A read-only image ignores the write without raising an error.
  if (!image.Writable()) return;
  // The sum is taken in 64 bits so that a large offset plus the source size cannot wrap past the
  // limit check.
  if (std::uint64_t{offset} + source.size() > TBlobBuffer::kMaxLength) Raise(kErrInvalidBlobLength);
  image.Write(offset, source);
  // UpdatePresence leaves the record alone once its slot no longer holds this handle.
  UpdatePresence(image);
}

void TOpenBlobs::TruncateBlob(TBlobHandle handle, std::uint32_t length) {
  TBlobBuffer& image = Require(handle);
  if (!image.Writable()) return;
  if (length > TBlobBuffer::kMaxLength) Raise(kErrInvalidBlobLength);
  image.Truncate(length);
  UpdatePresence(image);
}

std::uint32_t TOpenBlobs::GetBlobSize(TBlobHandle handle) const { return Require(handle).Size(); }

const TBlobBuffer& TOpenBlobs::Image(TBlobHandle handle) const { return Require(handle); }

void TOpenBlobs::FreeBlob(TBlobHandle handle) {
  TBlobBuffer& image = Require(handle);
  // Only the release of the last open drops the image; Drop restores the stored reference and
  // discards the changes.
  if (image.ReleaseOpen()) Drop(image);
}

// Record buffers keep whatever handles they hold; HeldImage later raises kErrInvalidBlobOffset for
// them.
void TOpenBlobs::FreeAllBlobs() noexcept { images_.clear(); }

bool TOpenBlobs::StoreBlobs(std::span<std::uint8_t> record) {
  std::vector<TBlobBuffer*> held;
  for (const TFieldDescriptor& field : owner_.BlobOwnerFields()) {
    if (!IsBlobType(field.type) || field.computed) continue;
    if (TBlobBuffer* image = HeldImage(field, record)) held.push_back(image);
  }
  // A changed image that this record does not hold would be lost by this post, so the post is
  // refused before anything is written.
  for (const auto& image : images_) {
    if (image->Modified() && std::find(held.begin(), held.end(), image.get()) == held.end()) {
      Raise(kErrBlobBuffersCorrupt);
    }
  }
  // Everything that can fail a check is done before the first block changes.
  std::vector<TPendingWrite> writes;
  for (TBlobBuffer* image : held) {
    if (!image->Modified()) continue;
    TPendingWrite& write = writes.emplace_back(TPendingWrite{.image = image});
    // Empty values are not compressed: the second loop frees their chain instead of writing one.
    if (image->Field().compression != 0 && image->Size() != 0) {
      write.deflated = Engine().CompressBuffer(image->Content(), image->Field().compression);
    }
    // Uses the image's stored reference, meaning the chain as it was opened, not the handle.
    write.oldChain = Chains().Collect(image->Stored());
  }
  for (const TPendingWrite& write : writes) {
    TBlobChains chains = Chains();
    // Every changed value gets a fresh identifier, even an emptied one. Blocks written or freed
    // under it then no longer match the old reference for other readers.
    const auto blobID = static_cast<std::int32_t>(owner_.TakeBlobID());
    std::uint32_t firstBlock = 0;
    if (write.image->Size() == 0) {
      chains.Free(write.oldChain, blobID);
    } else {
      firstBlock = chains.Write(write.Stored(), blobID, write.oldChain);
    }
    // Drop and the loop below write this reference back into the record.
    write.image->SetStored({static_cast<std::int32_t>(firstBlock), blobID});
    write.image->ClearModified();
  }
  // Unchanged held images are dropped as well, so after a post the record holds no handles.
  for (TBlobBuffer* image : held) {
    WriteBlobSlot(record, image->Field(), StoredBlobSlot(image->Stored()));
    Drop(*image);
  }
  return !writes.empty();
}

void TOpenBlobs::DeleteBlobChain(const TFieldDescriptor& field, std::span<std::uint8_t> record) {
  const TBlobReference reference = ReadBlobSlot(record, field).reference;
  // Only a stored record is freed; open images are freed (FreeBlob) before.
  if (IsBlobHandle(reference.firstBlock)) Raise(kErrInvalidBlobOffset);
  if (reference.firstBlock == 0) return;
  TBlobChains chains = Chains();
  const std::vector<std::uint32_t> chain = chains.Collect(reference);
  // Freed blocks take a new identifier, so the old reference no longer matches them.
  chains.Free(chain, static_cast<std::int32_t>(owner_.TakeBlobID()));
  WriteBlobSlot(record, field, TBlobSlot{.present = false, .reference = {0, reference.blobID}});
}

TBlobBuffer* TOpenBlobs::Find(TBlobHandle handle) const noexcept {
  const auto found = std::find_if(images_.begin(), images_.end(),
                                  [handle](const auto& image) { return image->Handle() == handle; });
  // A match also has to pass TSafeObject::IsValid to count.
  return found != images_.end() && TSafeObject::IsValid(found->get()) ? found->get() : nullptr;
}

TBlobBuffer& TOpenBlobs::Require(TBlobHandle handle) const {
  // Non-negative values are stored first blocks, not handles, and are refused without a search.
  TBlobBuffer* image = IsBlobHandle(handle) ? Find(handle) : nullptr;
  if (image == nullptr) Raise(kErrInvalidBlobHandle);
  return *image;
}

TBlobBuffer* TOpenBlobs::HeldImage(const TFieldDescriptor& field, std::span<const std::uint8_t> record) const {
  const TBlobHandle handle = ReadBlobSlot(record, field).reference.firstBlock;
  if (!IsBlobHandle(handle)) return nullptr;
  TBlobBuffer* image = Find(handle);
  // A handle that names no image, or that names the image of another field, is treated as a stale
  // field value.
  if (image == nullptr || image->Field().number != field.number) Raise(kErrInvalidBlobOffset);
  return image;
}

TBlobHandle TOpenBlobs::NewHandle() noexcept {
  // Handles are not reused while their image is open, and not soon after: a stale handle
  // left in a record buffer then names no image instead of another one.
  do {
    // lastHandle_ starts at 0, so handles run -1, -2 and so on, and wrap from the minimum back to
    // -1. The loop skips any handle that is still open.
    lastHandle_ = lastHandle_ == std::numeric_limits<TBlobHandle>::min() ? -1 : lastHandle_ - 1;
  } while (Find(lastHandle_) != nullptr);
  return lastHandle_;
}

std::optional<std::vector<std::uint8_t>> TOpenBlobs::ReadValue(const TFieldDescriptor& field,
                                                               const TBlobReference& reference) {
  std::optional<std::vector<std::uint8_t>> stored = Chains().Read(reference);
  if (!stored || field.compression == 0 || stored->empty()) return stored;
  // The inflated size is capped at kMaxLength.
  return Engine().DecompressBuffer(*stored, TBlobBuffer::kMaxLength);
}

TBlobReference TOpenBlobs::RereadReference(const TFieldDescriptor& field, std::span<const std::uint8_t> record) {
  const std::vector<std::uint8_t> current = owner_.RereadRecord(RecordLink(record));
  // The re-read record must still be long enough for the slot, must not be deleted and must carry
  // the same RecordID; otherwise kErrRecordChanged.
  if (current.size() < std::size_t{field.offset} + kPresenceByteSize + kBlobReferenceSize || IsDeletedSlot(current) ||
      RecordIDOf(current) != RecordIDOf(record)) {
    Raise(kErrRecordChanged);
  }
  const TBlobReference reference = ReadBlobSlot(current, field).reference;
  // A record as stored never holds a handle.
  if (IsBlobHandle(reference.firstBlock)) Raise(kErrBlobBuffersCorrupt);
  return reference;
}

void TOpenBlobs::UpdatePresence(const TBlobBuffer& image) const {
  const std::span<std::uint8_t> record = image.RecordBuffer();
  TBlobSlot slot = ReadBlobSlot(record, image.Field());
  // The buffer no longer names this image, so its slot is left unchanged.
  if (slot.reference.firstBlock != image.Handle()) return;
  slot.present = image.Size() != 0;
  WriteBlobSlot(record, image.Field(), slot);
}

void TOpenBlobs::Drop(const TBlobBuffer& image) noexcept {
  const std::span<std::uint8_t> record = image.RecordBuffer();
  // The stored reference is restored only while the buffer still holds this handle.
  if (ReadBlobSlot(record, image.Field()).reference.firstBlock == image.Handle()) {
    WriteBlobSlot(record, image.Field(), StoredBlobSlot(image.Stored()));
  }
  // This destroys the image, so `image` must not be used after this line.
  std::erase_if(images_, [&image](const auto& held) { return held.get() == &image; });
}

TEngineServices& TOpenBlobs::Engine() const { return owner_.BlobTable().Engine(); }

void TOpenBlobs::Raise(std::uint16_t code) const {
  Engine().RaiseEngineError(code, {.table = owner_.BlobTable().TableName()});
}

}  // namespace kura
