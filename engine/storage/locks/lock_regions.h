#pragma once

#include <cstdint>

namespace kura {

// `length` bytes at `offset`: offset ... offset + length - 1.
struct TLockRange {
  std::int64_t offset = 0;
  std::int64_t length = 0;

  friend bool operator==(const TLockRange&, const TLockRange&) = default;
};

// Where every lock of a database lives. All offsets count down from the lock base B, far
// beyond any real file length, so the same offsets serve every user of the directory:
//
//   lock file:  directory region       65535 bytes at B - 65535
//               transaction bytes      4096 bytes below it; slot k owns B - 65535 - k
//               table region of slot k 65535 bytes at B - 65535 - 4096 - k * 65535
//   data file:  record n               1 byte at B - n
//               table lock             M bytes at B - M (every record at once)
//               semaphore n            1 byte at B - M - n
//
// B and M (the largest record count) depend on large-file support.
class TLockRegions {
 public:
  static constexpr std::int64_t kSmallLockBase = 4294967295;           // 2^32 - 1
  static constexpr std::int64_t kLargeLockBase = 9223372036854775807;  // 2^63 - 1
  static constexpr std::int64_t kSmallMaxRecordCount = 200000000;
  static constexpr std::int64_t kLargeMaxRecordCount = 1000000000;

  static constexpr std::int64_t kDirectoryRegionSize = 65535;
  static constexpr std::int64_t kTableRegionSize = 65535;
  // Lock-file slots, one transaction byte and one table region each.
  static constexpr std::int32_t kMaxTableSlots = 4096;
  static constexpr std::int32_t kMaxSemaphore = 1024;
  // A read lock takes byte r (1 ... kMaxReadByte) of its region.
  static constexpr std::int32_t kMaxReadByte = 65534;

  constexpr explicit TLockRegions(bool largeFileSupport) noexcept
      : lockBase_(largeFileSupport ? kLargeLockBase : kSmallLockBase),
        maxRecordCount_(largeFileSupport ? kLargeMaxRecordCount : kSmallMaxRecordCount) {}

  constexpr std::int64_t LockBase() const noexcept { return lockBase_; }
  constexpr std::int64_t MaxRecordCount() const noexcept { return maxRecordCount_; }

  constexpr TLockRange DirectoryRegion() const noexcept {
    return {lockBase_ - kDirectoryRegionSize, kDirectoryRegionSize};
  }
  // The directory read lock's byte r (1 ... kMaxReadByte).
  constexpr TLockRange DirectoryReadByte(std::int32_t r) const noexcept { return ByteOf(DirectoryRegion(), r); }

  constexpr TLockRange AllTransactionBytes() const noexcept {
    return {DirectoryRegion().offset - kMaxTableSlots, kMaxTableSlots};
  }
  // Slot k counts from 1.
  constexpr TLockRange TransactionByte(std::int32_t slot) const noexcept {
    return {DirectoryRegion().offset - slot, 1};
  }

  constexpr TLockRange TableRegion(std::int32_t slot) const noexcept {
    return {AllTransactionBytes().offset - slot * kTableRegionSize, kTableRegionSize};
  }
  constexpr TLockRange TableReadByte(std::int32_t slot, std::int32_t r) const noexcept {
    return ByteOf(TableRegion(slot), r);
  }
  // The regions of all slots as one range (the last slot's region comes first).
  constexpr TLockRange AllTableRegions() const noexcept {
    return {TableRegion(kMaxTableSlots).offset, kMaxTableSlots * kTableRegionSize};
  }

  // Record slot n counts from 1.
  constexpr TLockRange RecordByte(std::int64_t record) const noexcept { return {lockBase_ - record, 1}; }
  constexpr TLockRange TableLock() const noexcept { return {lockBase_ - maxRecordCount_, maxRecordCount_}; }
  constexpr TLockRange SemaphoreByte(std::int32_t semaphore) const noexcept {
    return {lockBase_ - maxRecordCount_ - semaphore, 1};
  }

 private:
  static constexpr TLockRange ByteOf(TLockRange region, std::int32_t r) noexcept { return {region.offset + r - 1, 1}; }

  std::int64_t lockBase_;
  std::int64_t maxRecordCount_;
};

}  // namespace kura
