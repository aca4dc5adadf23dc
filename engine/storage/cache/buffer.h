#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kura {

class TBufferDirectory;
class TBufferedFile;

// One cached slot of a buffered file (a record, a BLOB block or an index page). The cache
// holds the plain content; the slot bytes on disk pass through the table's cipher. A pinned
// buffer (pin count above 0) is in use and never evicted; a dirty one holds changes the
// file does not have yet and is never evicted either.
class TBuffer {
 public:
  // The content is sized to the file's content size.
  explicit TBuffer(TBufferedFile& file);
  virtual ~TBuffer() = default;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  TBufferedFile& File() const noexcept { return file_; }
  // The slot: record slot, block or page number (1-based).
  std::uint32_t Number() const noexcept { return number_; }
  bool Dirty() const noexcept { return dirty_; }
  std::uint16_t PinCount() const noexcept { return pinCount_; }
  bool Pinned() const noexcept { return pinCount_ > 0; }

  std::span<const std::uint8_t> Content() const noexcept { return content_; }
  // Copies `bytes` to the start of the content and zeroes the rest; marks the buffer dirty.
  // More bytes than the content holds are the file's corrupt-buffer error.
  void SetContent(std::span<const std::uint8_t> bytes);
  // Copies the start of the content (as many bytes as `dest` holds).
  void GetContent(std::span<std::uint8_t> dest) const;
  // For kinds that change their content in place.
  void MarkDirty() noexcept { SetDirty(true); }

  // Takes the other buffer's number, dirty flag and content.
  virtual void CopyFrom(const TBuffer& other);
  // Zero content for slot `number`, clean.
  virtual void Reset(std::uint32_t number);
  // Takes a slot as read from disk, deciphering `slotBytes` in place first; clean.
  void LoadFromDisk(std::span<std::uint8_t> slotBytes);
  // Produces the slot bytes for disk, enciphered. The buffer stays dirty until the file
  // has written them.
  void SaveToDisk(std::span<std::uint8_t> slotBytes) const;
  virtual bool Equals(const TBuffer& other) const;
  bool EqualsBytes(std::span<const std::uint8_t> bytes) const;

 protected:
  // The plain slot bytes to and from the buffer's own form: a record is its slot, a
  // block keeps its header apart, a page decodes its entries. Making slot bytes writes
  // every byte of the slot.
  virtual void TakeSlotBytes(std::span<const std::uint8_t> plain);
  virtual void MakeSlotBytes(std::span<std::uint8_t> plain) const;
  std::span<std::uint8_t> MutableContent() noexcept { return content_; }

 private:
  friend class TBufferedFile;
  friend class TBufferDirectory;

  // Changes of the dirty flag and the pins keep the holding directory's lists in step.
  void SetDirty(bool dirty) noexcept;
  void AddPin() noexcept;
  void DropPin() noexcept;

  TBufferedFile& file_;
  std::uint32_t number_ = 0;
  bool dirty_ = false;
  std::uint16_t pinCount_ = 0;
  std::vector<std::uint8_t> content_;

  // Kept by the directory that holds the buffer (null when none does): the tick of its
  // latest use and its places in the directory's two lists.
  TBufferDirectory* directory_ = nullptr;
  std::uint64_t lastUse_ = 0;
  bool droppable_ = false;
  TBuffer* newer_ = nullptr;
  TBuffer* older_ = nullptr;
  bool dirtyListed_ = false;
  TBuffer* nextDirty_ = nullptr;
  TBuffer* priorDirty_ = nullptr;
};

// Holds one pin on a buffer and releases it on every path.
class TBufferPin {
 public:
  TBufferPin() noexcept = default;
  // Takes over a pin that GetBuffer gave.
  explicit TBufferPin(TBuffer* buffer) noexcept : buffer_(buffer) {}
  ~TBufferPin() { Release(); }
  TBufferPin(TBufferPin&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = nullptr; }
  TBufferPin& operator=(TBufferPin&& other) noexcept;
  TBufferPin(const TBufferPin&) = delete;
  TBufferPin& operator=(const TBufferPin&) = delete;

  TBuffer* Get() const noexcept { return buffer_; }
  TBuffer* operator->() const noexcept { return buffer_; }
  void Release() noexcept;

 private:
  TBuffer* buffer_ = nullptr;
};

}  // namespace kura
