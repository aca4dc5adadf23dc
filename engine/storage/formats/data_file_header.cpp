/*
 * Reads and writes the 512-byte header of a table's data file. It holds the shared prologue, then
 * slot and record counters, record layout sizes, BLOB and index settings, a last-updated stamp, a
 * short description, the encryption flag and password check digest, the locale, the user version
 * and a header-changed byte, all at fixed little-endian offsets. Encoding writes every byte and
 * zeroes the reserved tail from byte 198. Marking and writing each advance the change counter, and
 * only a write clears the marker and sets the stamp.
 */
#include "engine/storage/formats/data_file_header.h"

#include <algorithm>

#include "engine/common/byte_codec.h"
#include "engine/common/cp932_cut.h"
#include "engine/storage/formats/calendar.h"

namespace kura {
namespace {

constexpr std::size_t kFirstFreeSlotOffset = 25;
constexpr std::size_t kNextSlotOffset = 29;
constexpr std::size_t kLastRecordIDOffset = 33;
constexpr std::size_t kLastAutoIncOffset = 37;
constexpr std::size_t kRecordCountOffset = 41;
constexpr std::size_t kRecordSizeOffset = 45;
constexpr std::size_t kFieldCountOffset = 47;
constexpr std::size_t kBlobFieldCountOffset = 49;
constexpr std::size_t kBlobBlockSizeOffset = 51;
constexpr std::size_t kLastBlobIDOffset = 55;
constexpr std::size_t kIndexPageSizeOffset = 59;
constexpr std::size_t kLastUpdatedOffset = 63;
constexpr std::size_t kDescriptionOffset = 71;
constexpr std::size_t kEncryptedOffset = 172;
constexpr std::size_t kPasswordCheckOffset = 173;
constexpr std::size_t kLocaleIDOffset = 189;
constexpr std::size_t kUserMajorVersionOffset = 193;
constexpr std::size_t kUserMinorVersionOffset = 195;
constexpr std::size_t kHeaderChangedOffset = 197;
constexpr std::size_t kReservedOffset = 198;
// The description is one prefix byte plus up to kMaxDescriptionLength bytes and must end where the
// encrypted flag begins; the password check digest must end where the locale ID begins.
static_assert(kDescriptionOffset + 1 + kMaxDescriptionLength == kEncryptedOffset);
static_assert(kPasswordCheckOffset + sizeof(TMd5Digest) == kLocaleIDOffset);

// The stored last-updated value is the date-time value minus the day number of its day 0.
constexpr double kLastUpdatedBias = kDateTimeEpochDayNumber;

}  // namespace

TDataFileHeader DecodeDataFileHeader(TConstHeaderBytes bytes) {
  const std::uint8_t* data = bytes.data();
  TDataFileHeader header;
  header.prologue = DecodeFilePrologue(bytes);
  header.firstFreeSlot = ReadLE<std::uint32_t>(data + kFirstFreeSlotOffset);
  header.nextSlot = ReadLE<std::uint32_t>(data + kNextSlotOffset);
  header.lastRecordID = ReadLE<std::uint32_t>(data + kLastRecordIDOffset);
  header.lastAutoIncValue = ReadLE<std::uint32_t>(data + kLastAutoIncOffset);
  header.recordCount = ReadLE<std::uint32_t>(data + kRecordCountOffset);
  header.recordSize = ReadLE<std::uint16_t>(data + kRecordSizeOffset);
  header.fieldCount = ReadLE<std::uint16_t>(data + kFieldCountOffset);
  header.blobFieldCount = ReadLE<std::uint16_t>(data + kBlobFieldCountOffset);
  header.blobBlockSize = ReadLE<std::uint32_t>(data + kBlobBlockSizeOffset);
  header.lastBlobID = ReadLE<std::uint32_t>(data + kLastBlobIDOffset);
  header.indexPageSize = ReadLE<std::uint32_t>(data + kIndexPageSizeOffset);
  // The bias is added on read and subtracted on write: a stored 0.0 decodes to 693594.0, and an
  // in-memory 733777.5 is stored as 40183.5.
  header.lastUpdated = ReadLE<double>(data + kLastUpdatedOffset) + kLastUpdatedBias;
  header.description = ReadShortString(data + kDescriptionOffset, kMaxDescriptionLength);
  // Only the byte value 1 reads as encrypted; any other value reads as not encrypted.
  header.encrypted = data[kEncryptedOffset] == 1;
  std::copy_n(data + kPasswordCheckOffset, header.passwordCheckValue.size(), header.passwordCheckValue.begin());
  header.localeID = ReadLE<std::uint32_t>(data + kLocaleIDOffset);
  header.userMajorVersion = ReadLE<std::uint16_t>(data + kUserMajorVersionOffset);
  header.userMinorVersion = ReadLE<std::uint16_t>(data + kUserMinorVersionOffset);
  // The stored header-changed byte and the reserved tail are not read, so headerChanged stays
  // false after decoding.
  return header;
}

void EncodeDataFileHeader(const TDataFileHeader& header, THeaderBytes bytes) {
  std::uint8_t* data = bytes.data();
  EncodeFilePrologue(header.prologue, bytes);
  WriteLE<std::uint32_t>(data + kFirstFreeSlotOffset, header.firstFreeSlot);
  WriteLE<std::uint32_t>(data + kNextSlotOffset, header.nextSlot);
  WriteLE<std::uint32_t>(data + kLastRecordIDOffset, header.lastRecordID);
  WriteLE<std::uint32_t>(data + kLastAutoIncOffset, header.lastAutoIncValue);
  WriteLE<std::uint32_t>(data + kRecordCountOffset, header.recordCount);
  WriteLE<std::uint16_t>(data + kRecordSizeOffset, header.recordSize);
  WriteLE<std::uint16_t>(data + kFieldCountOffset, header.fieldCount);
  WriteLE<std::uint16_t>(data + kBlobFieldCountOffset, header.blobFieldCount);
  WriteLE<std::uint32_t>(data + kBlobBlockSizeOffset, header.blobBlockSize);
  WriteLE<std::uint32_t>(data + kLastBlobIDOffset, header.lastBlobID);
  WriteLE<std::uint32_t>(data + kIndexPageSizeOffset, header.indexPageSize);
  WriteLE<double>(data + kLastUpdatedOffset, header.lastUpdated - kLastUpdatedBias);
  // The description is first cut by CutCp932 to at most kMaxDescriptionLength, then written as a
  // short string.
  WriteShortString(data + kDescriptionOffset, CutCp932(header.description, kMaxDescriptionLength), kMaxDescriptionLength);
  data[kEncryptedOffset] = header.encrypted ? 1 : 0;
  std::copy(header.passwordCheckValue.begin(), header.passwordCheckValue.end(), data + kPasswordCheckOffset);
  WriteLE<std::uint32_t>(data + kLocaleIDOffset, header.localeID);
  WriteLE<std::uint16_t>(data + kUserMajorVersionOffset, header.userMajorVersion);
  WriteLE<std::uint16_t>(data + kUserMinorVersionOffset, header.userMinorVersion);
  data[kHeaderChangedOffset] = header.headerChanged ? 1 : 0;
  // Bytes 198 to 511 are zeroed, so nothing from earlier content of the buffer survives.
  std::fill(data + kReservedOffset, data + kFileHeaderSize, 0);
}

std::array<std::uint8_t, kFileHeaderSize> TakeDataHeaderForWrite(TDataFileHeader& header, double now) {
  ++header.prologue.changeCounter;
  // The stamp is set before encoding, so the written bytes carry now together with the incremented
  // counter.
  header.lastUpdated = now;
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  EncodeDataFileHeader(header, bytes);
  // Cleared after encoding, so the bytes hold the marker as it stood.
  header.headerChanged = false;
  return bytes;
}

void MarkDataHeaderChanged(TDataFileHeader& header) {
  ++header.prologue.changeCounter;
  header.headerChanged = true;
}

// Resets the free chain, slot numbering, record ID, auto-increment value and record count. The
// record layout, BLOB and index settings, last BLOB ID, description, encryption, locale, versions,
// stamp and marker are kept.
void ResetDataHeaderToEmpty(TDataFileHeader& header) {
  header.prologue.changeCounter = 0;
  header.firstFreeSlot = 0;
  header.nextSlot = 1;
  header.lastRecordID = 0;
  header.lastAutoIncValue = 0;
  header.recordCount = 0;
}

}  // namespace kura
