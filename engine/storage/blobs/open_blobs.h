#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/storage/blobs/blob_buffer.h"
#include "engine/storage/blobs/blob_chain.h"
#include "engine/storage/blobs/blob_owner.h"
#include "engine/storage/blobs/blob_slot.h"

namespace kura {

struct TOpenedBlob {
  TBlobHandle handle = 0;
  std::uint32_t length = 0;
};

// The open BLOB images of one cursor, at most 128. Opening loads a whole value into an
// image and puts the image's negative handle into the record buffer's BLOB field (its
// presence byte then tells whether the value is non-empty); reads and writes work on the
// image; posting the record (StoreBlobs) writes changed images back as chains, reusing the
// old chain in place, and turns the handles into stored references again. Until then the
// BLOB file is untouched, so a cancelled edit leaves the stored value as it was.
//
// A record buffer given to OpenBlob must stay in place while its images are open: writes
// keep its presence byte current and FreeBlob puts the stored reference back into it (in
// both cases only while the buffer still holds the image's handle). FreeAllBlobs leaves
// record buffers alone; one still holding a handle then raises 9998 when opened.
//
// Errors name the table: 10030 for a handle that names no open image, 9998 for a negative
// field value that names none, 9494 for a 129th image, 10753 for a field that is no BLOB
// field, 8708 when the record was deleted or replaced by another user, 8963 for broken
// chains, 8711 for short ones, 10029 for lengths beyond 2147483647 bytes, 15001 and 15002
// for compression failures.
class TOpenBlobs {
 public:
  static constexpr std::size_t kMaxOpenBlobs = 128;

  explicit TOpenBlobs(TBlobOwner& owner);

  // Opens the value of `field` in `record` (a record buffer whose link bytes hold its slot
  // number). A field already holding the handle of an open image opens that image once
  // more (a read-write open makes a read-only image writable). When the chain turns out to
  // have been rewritten, the record is re-read: if it is still there with the same
  // RecordID, its current reference replaces the one in `record` and the value is read
  // again (a second mismatch raises 8963); otherwise 8708.
  TOpenedBlob OpenBlob(const TFieldDescriptor& field, std::span<std::uint8_t> record, TBlobOpenMode mode);
  // Copies min(dest size, size - offset) bytes; 0 at or beyond the end.
  std::uint32_t ReadBlob(TBlobHandle handle, std::uint32_t offset, std::span<std::uint8_t> dest) const;
  // Read-write images only (others are left as they are): grows the value to offset +
  // source size when larger (new bytes zero), copies the bytes in, marks it modified.
  void WriteBlob(TBlobHandle handle, std::uint32_t offset, std::span<const std::uint8_t> source);
  // Read-write images only: cuts the value or grows it with zero bytes; marks it modified.
  // Length 0 makes the field NULL in the record buffer.
  void TruncateBlob(TBlobHandle handle, std::uint32_t length);
  std::uint32_t GetBlobSize(TBlobHandle handle) const;
  // The image behind a handle (for the value as it was before the changes, for instance).
  const TBlobBuffer& Image(TBlobHandle handle) const;

  // Closes one open of the image; the last one drops it, discarding its changes.
  void FreeBlob(TBlobHandle handle);
  // Drops every image, discarding changes (record cancel, move, cursor close: the cursor
  // refills or frees its record buffers itself).
  void FreeAllBlobs() noexcept;
  std::size_t Count() const noexcept { return images_.size(); }

  // Writes the images of `record` at its post: every changed image must be held by
  // `record` (8963 otherwise) and gets a new identifier; an empty one has its chain freed,
  // any other is written as a chain. Then the stored references replace the handles in
  // `record` and its images are dropped. Nothing is changed when a check fails. Returns
  // whether the BLOB file was changed.
  bool StoreBlobs(std::span<std::uint8_t> record);
  // Frees the stored chain of `field` in `record` (record deleted, value replaced by NULL);
  // the field becomes NULL with first block 0.
  void DeleteBlobChain(const TFieldDescriptor& field, std::span<std::uint8_t> record);

 private:
  TBlobBuffer* Find(TBlobHandle handle) const noexcept;
  TBlobBuffer& Require(TBlobHandle handle) const;
  // The image a record's BLOB field holds, when it holds a handle (9998 for a stale one).
  TBlobBuffer* HeldImage(const TFieldDescriptor& field, std::span<const std::uint8_t> record) const;
  TBlobHandle NewHandle() noexcept;
  // The value a reference names, inflated; nothing when the chain was rewritten.
  std::optional<std::vector<std::uint8_t>> ReadValue(const TFieldDescriptor& field, const TBlobReference& reference);
  // The reference of the field in the record as the table holds it now (8708 when the record is gone).
  TBlobReference RereadReference(const TFieldDescriptor& field, std::span<const std::uint8_t> record);
  // Keeps the presence byte of the image's record buffer in step with its length.
  void UpdatePresence(const TBlobBuffer& image) const;
  // Drops the image, first putting its stored reference back into its record buffer.
  void Drop(const TBlobBuffer& image) noexcept;
  // Raises errors and runs the compression steps.
  TEngineServices& Engine() const;
  TBlobChains Chains() const { return TBlobChains(owner_.BlobStore()); }
  [[noreturn]] void Raise(std::uint16_t code) const;

  TBlobOwner& owner_;
  std::vector<std::unique_ptr<TBlobBuffer>> images_;
  TBlobHandle lastHandle_ = 0;
};

}  // namespace kura
