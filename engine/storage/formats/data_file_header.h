#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/common/md5.h"
#include "engine/storage/formats/file_prologue.h"

namespace kura {

// The 512-byte header at offset 0 of a data file; never enciphered.
struct TDataFileHeader {
  TFilePrologue prologue{};
  // Head of the chain of deleted record slots; 0 when the chain is empty.
  std::uint32_t firstFreeSlot = 0;
  // One more than the number of record slots in the file.
  std::uint32_t nextSlot = 1;
  std::uint32_t lastRecordID = 0;
  std::uint32_t lastAutoIncValue = 0;
  // Live records.
  std::uint32_t recordCount = 0;
  std::uint16_t recordSize = 0;
  std::uint16_t fieldCount = 0;
  std::uint16_t blobFieldCount = 0;
  std::uint32_t blobBlockSize = 0;
  std::uint32_t lastBlobID = 0;
  std::uint32_t indexPageSize = 0;
  // A date-time value (days since 1899-12-30); the file holds it minus 693594.
  double lastUpdated = 0;
  std::string description{};
  bool encrypted = false;
  TMd5Digest passwordCheckValue{};
  std::uint32_t localeID = 0;
  std::uint16_t userMajorVersion = 0;
  std::uint16_t userMinorVersion = 0;
  // Set while the in-memory copy holds unsaved changes; readers clear it.
  bool headerChanged = false;
  friend bool operator==(const TDataFileHeader&, const TDataFileHeader&) = default;
};

inline constexpr std::size_t kMaxDescriptionLength = 100;

// Decoding ignores the stored header-changed marker.
TDataFileHeader DecodeDataFileHeader(TConstHeaderBytes bytes);
// Writes all 512 bytes; the reserved ones as zero, the marker as it stands.
void EncodeDataFileHeader(const TDataFileHeader& header, THeaderBytes bytes);

// Writing the header: the change counter moves on and `now` (a date-time value) becomes
// the last-updated time; returns the bytes to write, which carry the header-changed
// marker as it stood, and clears the marker.
std::array<std::uint8_t, kFileHeaderSize> TakeDataHeaderForWrite(TDataFileHeader& header, double now);
// Marking the header changed without writing it.
void MarkDataHeaderChanged(TDataFileHeader& header);
// Emptying the table: the counters restart, the last BLOB identifier stays.
void ResetDataHeaderToEmpty(TDataFileHeader& header);

// The last RecordID, last AutoInc value and last BLOB identifier advance by one per new
// value and wrap from 2147483647 to 1.
inline constexpr std::uint32_t kMaxCounterValue = 2147483647;
constexpr std::uint32_t NextCounterValue(std::uint32_t last) { return last >= kMaxCounterValue ? 1 : last + 1; }
// A value that arrived with a record (an explicit RecordID or AutoInc value) raises the
// stored last value when it is larger.
constexpr void RaiseLastCounterValue(std::uint32_t& last, std::int32_t value) {
  if (value > static_cast<std::int32_t>(last)) last = static_cast<std::uint32_t>(value);
}

}  // namespace kura
