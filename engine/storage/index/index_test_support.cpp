/*
 * Helpers for index tests: they set up an in-memory index file, flush what it holds, read raw
 * bytes back from disk, and decode a page image without the engine's page code. DecodePageImage
 * reads the header and entries by hand according to a TIndexShape, so tests can check the engine's
 * output byte for byte. TIndexTable::CheckTableChanged drops every cached page of its file when
 * ReadIndexHeader returns true, and it counts each such drop.
 */
#include "engine/storage/index/index_test_support.h"

#include <algorithm>

#include "engine/storage/formats/record_layout.h"

namespace kura::index_test {

bool TIndexTable::CheckTableChanged() {
  // A user with changes not written yet holds the table's write lock: nobody else wrote.
  if (file_ == nullptr || file_->HeaderChanged() || !file_->ReadIndexHeader()) return false;
  // changesSeen counts each time the file's cached pages are dropped.
  ++changesSeen;
  file_->DropAll();
  return true;
}

void CreateIndexFile(TIndexFile& file, std::uint32_t pageSize) {
  file.SetInMemory(true);
  // The file name follows the owning table's name, so the table must be attached first.
  file.SetFileName(file.Owner().TableName() + ".idx");
  file.SetPageSize(pageSize);
  file.Create();
  file.InitIndexHeader();
  // The new header and pages reach disk before the file is closed and opened again.
  Flush(file);
  // Created files are held exclusively; the tests open a second view as another user would.
  file.Close();
  file.Open();
}

void Flush(TIndexFile& file) {
  // Writes dirty pages first, then the header, then any changed descriptors, so a view opened
  // afterwards finds all three on disk.
  file.FlushDirty(true);
  file.WriteIndexHeader(false);
  file.WriteChangedDescriptors();
}

std::vector<std::uint8_t> DiskBytes(TEngineFile& file, std::uint64_t position, std::size_t count) {
  // Pairs EnterIO with LeaveIO so that LeaveIO runs even if seeking or reading throws.
  struct TIOScope {
    TEngineFile& file;
    explicit TIOScope(TEngineFile& held) : file(held) { file.EnterIO(); }
    ~TIOScope() { file.LeaveIO(); }
  } io(file);
  std::vector<std::uint8_t> bytes(count);
  file.SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(position));
  // The result is cut to the count ReadBuffer returns, which may be short near the end of the
  // file.
  bytes.resize(static_cast<std::size_t>(file.ReadBuffer(bytes, true)));
  return bytes;
}

std::vector<std::uint8_t> PageOnDisk(TIndexFile& file, std::uint32_t page) {
  // Pages are numbered from 1: page 1 starts at DataStart and page 3 at DataStart + 2 * PageSize.
  // 1ULL widens the product to 64 bits.
  return DiskBytes(file, TIndexFile::DataStart() + (page - 1ULL) * file.PageSize(), file.PageSize());
}

namespace {

// Decodes by hand rather than through ReadLE, so the check does not reuse the engine's codec.
std::uint16_t LE16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t LE32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// One packed leaf entry at `at`; `previous` supplies the shared prefix.
TDecodedEntry UnpackLeafEntry(const std::vector<std::uint8_t>& image, std::size_t at, const TIndexShape& shape,
                              const std::vector<std::uint8_t>& previous) {
  const std::size_t k = shape.keySize;
  TDecodedEntry entry;
  entry.key.assign(k, 0);
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t cursor = at;
  // Compression 1 and 3 store a prefix byte, and 2 and 3 store a suffix byte, as StoresPrefix and
  // StoresSuffix decide.
  if (shape.compression == 1 || shape.compression == 3) p = image[cursor++];
  if (shape.compression == 2 || shape.compression == 3) s = image[cursor++];
  // Shared bytes come from the key decoded before this one. The rest of entry.key starts zeroed,
  // which supplies the s dropped zeros.
  std::copy_n(previous.begin(), p, entry.key.begin());
  // Stored: key bytes p..k-s-1; or in a non-unique index with trailing-byte packing (when
  // at least 5 key bytes are not shared) key bytes p..k-s-5 and then the last 4 bytes.
  const bool lastFourApart = !shape.unique && shape.compression >= 2 && k - p >= 5;
  // With k 18, non-unique, p 0 and s 11, bytes 0..2 and then 14..17 are read. With p 17 the
  // condition fails and only byte 17 is read.
  const std::size_t leadingEnd = lastFourApart ? k - s - 4 : k - s;
  for (std::size_t i = p; i < leadingEnd; ++i) entry.key[i] = image[cursor++];
  if (lastFourApart) {
    for (std::size_t i = k - 4; i < k; ++i) entry.key[i] = image[cursor++];
  }
  entry.pointer = LE32(image, cursor);
  cursor += 4;
  entry.prefix = static_cast<std::uint8_t>(p);
  entry.suffix = static_cast<std::uint8_t>(s);
  entry.storedSize = cursor - at;
  return entry;
}

}  // namespace

TDecodedPage DecodePageImage(const std::vector<std::uint8_t>& image, const TIndexShape& shape) {
  TDecodedPage page{.type = image[0],
                    .entryCount = LE16(image, 1),
                    .previous = LE32(image, 3),
                    .next = LE32(image, 7),
                    .encodedSize = LE16(image, 11)};
  // Types 2 and 3 are leaves, and only leaf entries are packed.
  const bool leaf = page.type == 2 || page.type == 3;
  const std::size_t k = shape.keySize;
  std::size_t at = 13;
  for (std::size_t i = 0; i < page.entryCount; ++i) {
    TDecodedEntry entry;
    if (leaf && shape.compression != 0) {
      // The first packed entry is decoded against a key of k zeros, since its prefix is 0.
      entry = UnpackLeafEntry(image, at, shape, page.entries.empty() ? std::vector<std::uint8_t>(k) : page.entries.back().key);
    } else {
      entry.key.assign(image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at + k));
      entry.pointer = LE32(image, at + k);
      entry.storedSize = k + 4;
      // Branch entries carry an extra 4-byte subtree count when the shape keeps counts.
      if (!leaf && shape.counts) {
        entry.count = LE32(image, at + k + 4);
        entry.storedSize += 4;
      }
    }
    at += entry.storedSize;
    page.entries.push_back(std::move(entry));
  }
  // True when only zeros follow the last entry.
  page.zeroTail = std::all_of(image.begin() + static_cast<std::ptrdiff_t>(at), image.end(),
                              [](std::uint8_t byte) { return byte == 0; });
  return page;
}

TDecodedPage DecodedPageOnDisk(TIndexFile& file, std::uint32_t page, const TIndexShape& shape) {
  return DecodePageImage(PageOnDisk(file, page), shape);
}

std::vector<std::uint8_t> RecordIDKey(std::uint32_t recordID) {
  // For recordID 7 the result is 1, 0x80, 0, 0, 7: a not-null byte, then the ID big-endian with
  // its top bit flipped.
  return {1, static_cast<std::uint8_t>((recordID >> 24) ^ 0x80), static_cast<std::uint8_t>(recordID >> 16),
          static_cast<std::uint8_t>(recordID >> 8), static_cast<std::uint8_t>(recordID)};
}

std::vector<TFieldDescriptor> LaidOut(std::vector<TFieldDescriptor> definitions) {
  // Fields are numbered 1, 2, and so on in list order before LayoutRecord lays them out.
  for (std::size_t i = 0; i < definitions.size(); ++i) definitions[i].number = static_cast<std::uint16_t>(i + 1);
  LayoutRecord(definitions);
  return definitions;
}

}  // namespace kura::index_test
