/*
 * Turns the registry's and the shared file's result codes into raised engine errors: a negative
 * result carries the negated error code, and RaiseFileError never returns. A view counts as open
 * while file_ is set; Open and Create close any earlier handle before attaching a new one. The
 * copy methods only pair this view with another and pass its compression hooks to WriteCopy,
 * ReadCopy or SkipCopy.
 */
#include "engine/storage/files/engine_file.h"

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/compressed_copy.h"
#include "engine/storage/files/file_paths.h"

namespace kura {

TEngineFile::TEngineFile(TFileRegistry& registry, TEngineErrors& errors, const TCompressionHooks& compression)
    : registry_(registry), errors_(errors), compression_(compression) {}

// Only an open view holds a handle to release; a closed one does nothing.
TEngineFile::~TEngineFile() {
  if (file_ != nullptr) registry_.CloseFile(*file_, handle_, inMemory_);
}

std::string TEngineFile::GetFileName() const {
  return fileName_;
}

void TEngineFile::SetFileName(std::string_view name) {
  fileName_ = ToEnginePath(name);
}

// GetFileName is virtual, so table files put their table name in the error context.
void TEngineFile::RaiseFileError(std::uint16_t code) const {
  errors_.RaiseEngineError(code, TErrorContext{.table = GetFileName()});
}

// A refusal comes as a negative handle, so -11010 raises 11010; raising before file_ is set leaves
// the view closed.
void TEngineFile::Attach(const TFileHandle& handle) {
  if (handle.handle < 0) RaiseFileError(static_cast<std::uint16_t>(-handle.handle));
  file_ = handle.file;
  handle_ = handle.handle;
  readOnlyAttribute_ = file_->ReadOnlyAttribute();
}

TBaseFile& TEngineFile::SharedFile() const {
  if (file_ == nullptr) RaiseFileError(kErrInvalidFileHandle);
  return *file_;
}

// The view ends up read-only if the caller asked for it or the file could only be opened for
// reading.
void TEngineFile::Open() {
  Close();
  Attach(registry_.OpenFile(fileName_, inMemory_, TFileOpenFlags{exclusive_, temporary_, hidden_}));
  readOnly_ = readOnlyRequested_ || file_->ReadOnly();
}

void TEngineFile::Close() {
  if (file_ == nullptr) return;
  registry_.CloseFile(*file_, handle_, inMemory_);
  file_ = nullptr;
  handle_ = 0;
}

// Creation always asks for exclusive use whatever exclusive_ says, and the new view is writable
// whatever was requested.
void TEngineFile::Create() {
  Close();
  Attach(registry_.CreateFile(fileName_, inMemory_, TFileOpenFlags{true, temporary_, hidden_}));
  readOnly_ = false;
}

void TEngineFile::Delete() {
  const std::int32_t result = registry_.DeleteFile(fileName_, inMemory_);
  if (result < 0) RaiseFileError(static_cast<std::uint16_t>(-result));
}

// The stored name changes only after the registry succeeds, since a failure raises first.
void TEngineFile::Rename(std::string_view newName) {
  const std::string newFileName = ToEnginePath(newName);
  const std::int32_t result = registry_.RenameFile(fileName_, newFileName, inMemory_);
  if (result < 0) RaiseFileError(static_cast<std::uint16_t>(-result));
  fileName_ = newFileName;
}

// Copies only the in-memory flag and the name; every other flag of `other` keeps its own value.
void TEngineFile::MakeSibling(TEngineFile& other, std::string_view name) const {
  other.SetInMemory(inMemory_);
  other.SetFileName(name);
}

void TEngineFile::CopyToFile(std::string_view targetName, int level, const TCopyProgress& progress) {
  TEngineFile target(registry_, errors_, compression_);
  MakeSibling(target, targetName);
  target.Create();
  try {
    WriteCopy(*this, target, level, compression_, progress);
  } catch (...) {
    // Deleting needs the file closed, as Delete is refused while any view has it open.
    target.Close();
    // The copy is unusable; the original error is the one to report.
    try {
      target.Delete();
    } catch (const EKuraEngineError&) {
    }
    throw;
  }
}

void TEngineFile::CopyFromFile(std::string_view sourceName, const TCopyProgress& progress) {
  TEngineFile source(registry_, errors_, compression_);
  MakeSibling(source, sourceName);
  source.SetReadOnly(true);
  source.Open();
  // The whole file is the plain length, and no expected length is given, so a compressed copy of
  // any length is accepted.
  ReadCopy(source, source.GetSize(), std::nullopt, *this, compression_, progress);
}

void TEngineFile::CopyIntoStream(TEngineFile& target, int level, const TCopyProgress& progress) {
  // Writes straight into `target` with no cleanup, unlike CopyToFile.
  WriteCopy(*this, target, level, compression_, progress);
}

void TEngineFile::CopyFromStream(TEngineFile& source, std::int64_t length, const TCopyProgress& progress) {
  // `length` is both the plain length and the length a compressed copy must hold.
  ReadCopy(source, length, length, *this, compression_, progress);
}

void TEngineFile::SkipInStream(TEngineFile& source, std::int64_t length) {
  SkipCopy(source, length);
}

std::int64_t TEngineFile::ReadBuffer(std::span<std::uint8_t> buffer, bool allowShort) {
  const std::int64_t count = SharedFile().Read(handle_, buffer);
  // A negative count is a failed read; a short read also raises unless `allowShort`, in which case
  // the smaller count is returned.
  if (count < 0 || (!allowShort && count != static_cast<std::int64_t>(buffer.size()))) RaiseFileError(kErrReadError);
  return count;
}

void TEngineFile::WriteBuffer(std::span<const std::uint8_t> bytes) {
  // Getting the shared file first means a closed view raises 11014 before the read-only check.
  TBaseFile& file = SharedFile();
  if (readOnly_) RaiseFileError(kErrAccessDenied);
  if (file.Write(handle_, bytes) != static_cast<std::int64_t>(bytes.size())) RaiseFileError(kErrWriteError);
}

void TEngineFile::FlushToDisk() {
  const std::int32_t result = SharedFile().FlushToDisk();
  if (result < 0) RaiseFileError(static_cast<std::uint16_t>(-result));
}

bool TEngineFile::LockRange(bool lockingEnabled, std::int64_t length, std::int64_t offset) {
  // A closed view fails even when locking is disabled.
  if (file_ == nullptr) return false;
  return !lockingEnabled || file_->LockRange(length, offset);
}

bool TEngineFile::UnlockRange(bool lockingEnabled, std::int64_t length, std::int64_t offset) {
  if (file_ == nullptr) return false;
  return !lockingEnabled || file_->UnlockRange(length, offset);
}

std::int64_t TEngineFile::SeekTo(TSeekOrigin origin, std::int64_t offset) {
  const std::int64_t position = SharedFile().Seek(handle_, origin, offset);
  if (position < 0) RaiseFileError(static_cast<std::uint16_t>(-position));
  return position;
}

std::int64_t TEngineFile::GetSize() {
  const std::int64_t size = SharedFile().GetSize();
  if (size < 0) RaiseFileError(static_cast<std::uint16_t>(-size));
  return size;
}

bool TEngineFile::Exists() {
  return registry_.FileExists(fileName_, inMemory_);
}

void TEngineFile::EnterIO() {
  // Must be paired with LeaveIO on the same view, with no close in between, since each goes
  // through SharedFile.
  SharedFile().IOLock().lock();
}

void TEngineFile::LeaveIO() {
  SharedFile().IOLock().unlock();
}

}  // namespace kura
