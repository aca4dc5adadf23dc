#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/blobs/open_blobs.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_table.h"
#include "engine/storage/tables/table_blobs.h"
#include "engine/storage/tables/tables_test_fixture.h"

// A table with BLOB fields for the BLOB tests, used the way a cursor will use it.
namespace kura::blob_test {

inline constexpr std::uint16_t kNumberField = 1;  // Integer
inline constexpr std::uint16_t kDataField = 2;    // BLOB
inline constexpr std::uint16_t kNotesField = 3;   // Memo, compressed at level 6
inline constexpr std::uint8_t kNotesCompression = 6;
inline constexpr char kTableName[] = "Blobs";

// Creates the table in `directory` (closed again); a non-empty password enciphers it.
TDataDirectory& CreateBlobTable(TDataDirectory& directory, std::uint32_t blockSize, const std::string& password = "");

// A cursor's part in the BLOB tests: the table opened shared in one session's directory,
// with its open BLOBs; records are read and written as the cursor will.
class TTestCursor {
 public:
  explicit TTestCursor(TDataDirectory& directory);
  // Drops the images and hands the table back.
  ~TTestCursor();
  TTestCursor(const TTestCursor&) = delete;
  TTestCursor& operator=(const TTestCursor&) = delete;

  TDataTable& Table() { return table_; }
  TOpenBlobs& Blobs() { return blobs_; }
  TDataFile& Data() { return table_.DataFile(); }
  TBlobFile& Blob() { return *table_.BlobFile(); }
  const TFieldDescriptor& Field(std::uint16_t number) const { return table_.Fields().at(number - 1); }

  // A new record in memory, not yet in a slot (its link is 0).
  std::vector<std::uint8_t> NewRecord() const;
  // The record in `slot` as read now (under the read lock), its link holding the slot.
  std::vector<std::uint8_t> ReadRecord(std::uint32_t slot);
  // Posts a record as a cursor does: under the write lock the record's BLOBs are stored,
  // the record is written (a new one into a new slot with the next RecordID) and the change
  // flushed. Returns what StoreBlobs returned.
  bool Post(std::vector<std::uint8_t>& record);
  // Deletes the record in `slot`, freeing its BLOB chains.
  void Delete(std::uint32_t slot);

 private:
  TDataDirectory& directory_;
  TDataTable& table_;
  TTableBlobs owner_{table_};
  TOpenBlobs blobs_{owner_};
};

// `count` recognisable bytes, different for each seed.
std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed = 1);
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& tail);
// Text that compresses well.
std::vector<std::uint8_t> Repetitive(std::size_t count);

// Opens the field, reads the whole value and frees the image again.
std::vector<std::uint8_t> ReadWhole(TOpenBlobs& blobs, const TFieldDescriptor& field, std::vector<std::uint8_t>& record);
// Opens the field read-write, replaces the whole value and leaves the image open.
void Replace(TOpenBlobs& blobs, const TFieldDescriptor& field, std::vector<std::uint8_t>& record,
             const std::vector<std::uint8_t>& value);

// One session with the table created in a fresh directory, and a cursor on it.
class BlobTableTest : public table_test::TablesTest {
 protected:
  explicit BlobTableTest(std::uint32_t blockSize = 512) : table_(CreateBlobTable(database_, blockSize)) {}

  // A new record whose `field` holds `value`, posted; returns the record as written.
  std::vector<std::uint8_t> Store(std::uint16_t field, const std::vector<std::uint8_t>& value);
  // The stored reference of `field` in a record.
  TBlobReference Reference(std::uint16_t field, std::span<const std::uint8_t> record) const;
  // The header of block `number` as this session's cache holds it.
  TBlobBlockHeader BlockHeader(std::uint32_t number);

  TTestCursor table_;
  TOpenBlobs& blobs_ = table_.Blobs();
};

}  // namespace kura::blob_test
