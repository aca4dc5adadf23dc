/*
 * Helpers for index tests: they create an in-memory index file, flush it, read raw bytes and pages
 * as stored, and number and lay out field definitions.
 */
#include "engine/storage/index_test_support.h"

#include "engine/storage/record_layout.h"

namespace kura::index_test {

bool TIndexTable::CheckTableChanged() {
  // Counts a change only when the header read returns true, then drops every cached page.
  if (file_ == nullptr || !file_->ReadIndexHeader()) return false;
  ++changesSeen;
  file_->DropAll();
  return true;
}

void CreateIndexFile(TIndexFile& file, std::uint32_t pageSize) {
  file.SetInMemory(true);
  file.SetFileName(file.Owner().TableName() + ".idx");
  file.SetPageSize(pageSize);
  file.Create();
  file.InitIndexHeader();
  Flush(file);
  // Created files are held exclusively; the tests open a second view as another user would.
  file.Close();
  file.Open();
}

void Flush(TIndexFile& file) {
  file.FlushDirty(true);
  file.WriteIndexHeader(false);
  file.WriteChangedDescriptors();
}

std::vector<std::uint8_t> DiskBytes(TEngineFile& file, std::uint64_t position, std::size_t count) {
  // The scope pairs EnterIO with LeaveIO even when the read throws.
  struct TIOScope {
    TEngineFile& file;
    explicit TIOScope(TEngineFile& held) : file(held) { file.EnterIO(); }
    ~TIOScope() { file.LeaveIO(); }
  } io(file);
  std::vector<std::uint8_t> bytes(count);
  file.SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(position));
  // The buffer shrinks to the bytes actually read, e.g. near the end of the file.
  bytes.resize(static_cast<std::size_t>(file.ReadBuffer(bytes, true)));
  return bytes;
}

std::vector<std::uint8_t> PageOnDisk(TIndexFile& file, std::uint32_t page) {
  // Pages are numbered from 1 after DataStart(); e.g. page 3 with 1024-byte pages starts 2048
  // bytes past it.
  return DiskBytes(file, TIndexFile::DataStart() + (page - 1ULL) * file.PageSize(), file.PageSize());
}

std::vector<TFieldDescriptor> LaidOut(std::vector<TFieldDescriptor> definitions) {
  for (std::size_t i = 0; i < definitions.size(); ++i) definitions[i].number = static_cast<std::uint16_t>(i + 1);
  LayoutRecord(definitions);
  return definitions;
}

}  // namespace kura::index_test
