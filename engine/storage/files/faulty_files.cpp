/*
 * Builds disk files that fail one chosen call. TFaultyFiles owns one TState through a shared_ptr,
 * and Maker gives a copy of that pointer to every TFaultyFile it makes. Each overridden write,
 * flush, truncate or rename asks TState::Fails first, and only otherwise defers to TPhysicalFile.
 * Arm replaces the whole state, so the counting starts over. Disarm only stops the counting,
 * leaving Counted and Failed readable.
 */
#include "engine/storage/files/faulty_files.h"

#include "engine/storage/files/physical_file.h"

namespace kura::storage_test {

struct TFaultyFiles::TState {
  bool armed = false;
  std::uint32_t calls = 0;
  std::uint64_t failAt = 0;
  int errorNumber = 0;
  std::uint64_t counted = 0;
  bool failed = false;

  // Counts a call of that kind; true when it is the one to fail.
  bool Fails(TFileCall call) {
    // Calls made while unarmed, or of a kind missing from the bitmask, are neither counted nor
    // failed.
    if (!armed || (calls & Bit(call)) == 0) return false;
    // The count is 1-based. With failAt 2, the first matching call counts 1 and passes, the second
    // fails, and the third counts 3 and passes again.
    if (++counted != failAt) return false;
    failed = true;
    return true;
  }
};

namespace {

// A disk file whose writing calls consult the shared state first.
class TFaultyFile final : public TPhysicalFile {
 public:
  TFaultyFile(TEngineErrors& errors, std::string path, std::shared_ptr<TFaultyFiles::TState> state)
      : TPhysicalFile(errors, std::move(path)), state_(std::move(state)) {}

  std::int32_t Rename(const std::string& newName) override {
    // The stored errno is reported through OsFailure and its result returned, so the real rename
    // never happens.
    if (state_->Fails(TFileCall::fcRename)) return OsFailure(state_->errorNumber);
    return TPhysicalFile::Rename(newName);
  }
  std::int32_t FlushToDisk() override {
    if (state_->Fails(TFileCall::fcFlush)) return OsFailure(state_->errorNumber);
    return TPhysicalFile::FlushToDisk();
  }

 protected:
  std::int64_t WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override {
    if (state_->Fails(TFileCall::fcWrite)) {
      // After recording the error, a failed write is reported as -1, just as a failed truncate
      // returns false.
      OsFailure(state_->errorNumber);
      return -1;
    }
    return TPhysicalFile::WriteAt(position, bytes);
  }
  bool SetSizeAt(std::int64_t size) override {
    if (state_->Fails(TFileCall::fcTruncate)) {
      OsFailure(state_->errorNumber);
      return false;
    }
    return TPhysicalFile::SetSizeAt(size);
  }

 private:
  std::shared_ptr<TFaultyFiles::TState> state_;
};

}  // namespace

TFaultyFiles::TFaultyFiles() : state_(std::make_shared<TState>()) {}

TDiskFileMaker TFaultyFiles::Maker() {
  // The lambda holds its own copy of the state pointer, so the state lives as long as the maker
  // does, even after TFaultyFiles goes away.
  return [state = state_](TEngineErrors& errors, std::string path) -> std::unique_ptr<TBaseFile> {
    return std::make_unique<TFaultyFile>(errors, std::move(path), state);
  };
}

void TFaultyFiles::Arm(std::uint32_t calls, std::uint64_t failAt, int errorNumber) {
  *state_ = {.armed = true, .calls = calls, .failAt = failAt, .errorNumber = errorNumber};
}

void TFaultyFiles::Disarm() { state_->armed = false; }

std::uint64_t TFaultyFiles::Counted() const { return state_->counted; }

bool TFaultyFiles::Failed() const { return state_->failed; }

}  // namespace kura::storage_test
