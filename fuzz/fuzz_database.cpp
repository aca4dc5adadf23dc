/*
 * Builds the one engine that the fuzz targets share, and reaches files in its in-memory directory.
 * Instance makes it on first use. The constructor gives every table and session lock a single
 * attempt with no wait, adds the password, then opens the in-memory database. FileView, WriteFile
 * and ReadFile each make a new engine file object for a path, flagged in memory. TScratchFiles
 * deletes its paths through the same instance when it is destroyed.
 */
#include "fuzz/fuzz_database.h"

#include <stdexcept>

#include "engine/storage/tables/data_session.h"

namespace kura::fuzz {
namespace {

// One attempt, no wait: nothing else in the process could release a refused lock.
constexpr std::uint16_t kLockWait = 0;
constexpr std::uint16_t kLockRetries = 1;

}  // namespace

TFuzzDatabase& TFuzzDatabase::Instance() {
  static TFuzzDatabase database;
  return database;
}

TFuzzDatabase::TFuzzDatabase() {
  engine_.SetTableReadLockWaitTime(kLockWait);
  engine_.SetTableReadLockRetryCount(kLockRetries);
  engine_.SetTableWriteLockWaitTime(kLockWait);
  engine_.SetTableWriteLockRetryCount(kLockRetries);
  engine_.SetTableTransLockWaitTime(kLockWait);
  engine_.SetTableTransLockRetryCount(kLockRetries);
  TDataSession& session = *engine_.CreateSession("fuzz");
  session.SetLockWaitTime(kLockWait);
  session.SetLockRetryCount(kLockRetries);
  // Added before the database opens; SampleDefinition gives encrypted tables this same password.
  session.AddPassword(kFuzzPassword);
  database_ = &session.OpenDatabase(TDataDirectory::kMemoryDatabaseName);
}

std::string TFuzzDatabase::FilePath(std::string_view name) {
  return std::string(TDataDirectory::kMemoryDirectoryPath) + std::string(name);
}

std::unique_ptr<TEngineFile> TFuzzDatabase::FileView(const std::string& path) {
  auto file = std::make_unique<TEngineFile>(engine_.FileRegistry(), engine_.Errors(), engine_.CompressionHooks());
  file->SetFileName(path);
  file->SetInMemory(true);
  return file;
}

void TFuzzDatabase::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const auto file = FileView(path);
  file->Create();
  file->WriteBuffer(bytes);
}

std::vector<std::uint8_t> TFuzzDatabase::ReadFile(const std::string& path) {
  const auto file = FileView(path);
  file->Open();
  // Sized from GetSize, so an empty file reads as an empty vector.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->GetSize()));
  file->ReadBuffer(bytes);
  return bytes;
}

bool TFuzzDatabase::DeleteFile(const std::string& path) {
  // An absent file counts as deleted; a negative result from the registry counts as a failure.
  if (!engine_.FileRegistry().FileExists(path, true)) return true;
  return engine_.FileRegistry().DeleteFile(path, true) >= 0;
}

void TFuzzDatabase::RequireClosed(std::string_view tableName) const {
  if (database_->FindOpenTable(tableName) != nullptr) {
    throw std::logic_error("the table " + std::string(tableName) + " stayed open after its last cursor closed");
  }
}

TScratchFiles::~TScratchFiles() {
  // Each delete's result is ignored, so a file that is still open stays.
  for (const std::string& path : paths_) TFuzzDatabase::Instance().DeleteFile(path);
}

}  // namespace kura::fuzz
