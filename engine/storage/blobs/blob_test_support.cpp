/*
 * Builds the BLOB test table and drives it the way a cursor would. TTestCursor opens the table
 * shared, rereads records through TTableBlobs, and posts or deletes records under the table write
 * lock, storing or freeing BLOB chains before the record slot is written and the change flushed.
 * The free helpers make byte patterns, read a whole value or replace one. BlobTableTest combines
 * them to store a value in a new record and to look at its references and block headers.
 */
#include "engine/storage/blobs/blob_test_support.h"

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura::blob_test {
namespace {

// Holds the table write lock for the scope.
class TTableWrite {
 public:
  // BeginWrite in the constructor and EndWrite in the destructor keep the lock balanced even when
  // a call in the scope raises.
  explicit TTableWrite(TDataTable& table) : table_(table) { table_.BeginWrite(); }
  ~TTableWrite() { table_.EndWrite(); }
  TTableWrite(const TTableWrite&) = delete;
  TTableWrite& operator=(const TTableWrite&) = delete;

 private:
  TDataTable& table_;
};

// The pin holds the buffer while its content is replaced by the record bytes.
void WriteSlot(TBufferedFile& file, std::uint32_t slot, std::span<const std::uint8_t> record) {
  const TBufferPin pin(file.GetBuffer(slot).buffer);
  pin->SetContent(record);
}

}  // namespace

TDataDirectory& CreateBlobTable(TDataDirectory& directory, std::uint32_t blockSize, const std::string& password) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.indexPageSize = 4096;
  parameters.blobBlockSize = blockSize;
  // An empty password leaves the table unenciphered.
  parameters.encrypted = !password.empty();
  parameters.password = password;
  parameters.fields = {
      TFieldDescriptor{.number = kNumberField, .name = "Number", .type = kTypeInteger},
      TFieldDescriptor{.number = kDataField, .name = "Data", .type = kTypeBlob},
      TFieldDescriptor{.number = kNotesField,
                       .name = "Notes",
                       .type = kTypeBlob,
                       .subtype = kSubtypeMemo,
                       .compression = kNotesCompression},
  };
  // The table is created and closed at once; TTestCursor opens it again.
  directory.CloseTable(directory.CreateTable(kTableName, definition));
  return directory;
}

TTestCursor::TTestCursor(TDataDirectory& directory)
    : directory_(directory), table_(directory.OpenTable(kTableName, false)) {}

TTestCursor::~TTestCursor() {
  // The open images are freed before the table is closed.
  blobs_.FreeAllBlobs();
  directory_.CloseTable(table_);
}

std::vector<std::uint8_t> TTestCursor::NewRecord() const {
  return std::vector<std::uint8_t>(table_.Header().recordSize);
}

std::vector<std::uint8_t> TTestCursor::ReadRecord(std::uint32_t slot) {
  // The reread record gets its link set to the slot it came from.
  std::vector<std::uint8_t> record = owner_.RereadRecord(slot);
  SetRecordLink(record, slot);
  return record;
}

bool TTestCursor::Post(std::vector<std::uint8_t>& record) {
  const TTableWrite write(table_);
  // The BLOBs are stored first, so the record that is written holds stored references instead of
  // open handles.
  const bool stored = blobs_.StoreBlobs(record);
  // Link 0 marks a new record: it takes a fresh slot and the next RecordID, and the table's last
  // RecordID is raised to that RecordID.
  if (RecordLink(record) == 0) {
    const TBufferPin pin(table_.TakeRecordSlot().buffer);
    const auto recordID = static_cast<std::int32_t>(table_.NextRecordID());
    SetRecordID(record, recordID);
    table_.RaiseLastRecordID(recordID);
    SetRecordLink(record, pin->Number());
  }
  // The slot is written only after the BLOBs are stored; the flush is told whether any BLOB
  // changed.
  WriteSlot(table_.DataFile(), RecordLink(record), record);
  table_.FlushChange({.blob = stored});
  return stored;
}

void TTestCursor::Delete(std::uint32_t slot) {
  const TTableWrite write(table_);
  std::vector<std::uint8_t> record = owner_.RereadRecord(slot);
  // Both BLOB fields' chains are freed while the record still holds their references, before its
  // slot is released.
  for (const std::uint16_t field : {kDataField, kNotesField}) blobs_.DeleteBlobChain(Field(field), record);
  ReleaseRecordSlot(table_.DataFile().Header(), slot, record);
  table_.DataFile().MarkHeaderChanged();
  WriteSlot(table_.DataFile(), slot, record);
  table_.FlushChange({.blob = true});
}

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  // i * 131 steps through the byte values, seed * 29 shifts the start and i >> 8 adds one for each
  // 256-byte run, so patterns of the same length with different seeds differ.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + seed * 29 + (i >> 8));
  return bytes;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::vector<std::uint8_t> Repetitive(std::size_t count) {
  static constexpr char kText[] = "The quest list keeps every low-rank quest. ";
  std::vector<std::uint8_t> bytes(count);
  // The length less one leaves out the terminating NUL that sizeof counts.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(kText[i % (sizeof(kText) - 1)]);
  return bytes;
}

std::vector<std::uint8_t> ReadWhole(TOpenBlobs& blobs, const TFieldDescriptor& field,
                                    std::vector<std::uint8_t>& record) {
  const TOpenedBlob opened = blobs.OpenBlob(field, record, TBlobOpenMode::bomReadOnly);
  // The buffer is sized from the opened length, so reading from offset 0 fills it with the whole
  // value.
  std::vector<std::uint8_t> value(opened.length);
  blobs.ReadBlob(opened.handle, 0, value);
  blobs.FreeBlob(opened.handle);
  return value;
}

void Replace(TOpenBlobs& blobs, const TFieldDescriptor& field, std::vector<std::uint8_t>& record,
             const std::vector<std::uint8_t>& value) {
  const TOpenedBlob opened = blobs.OpenBlob(field, record, TBlobOpenMode::bomReadWrite);
  // Truncating to 0 first drops any old content that is longer than the new value.
  blobs.TruncateBlob(opened.handle, 0);
  blobs.WriteBlob(opened.handle, 0, value);
}

std::vector<std::uint8_t> BlobTableTest::Store(std::uint16_t field, const std::vector<std::uint8_t>& value) {
  std::vector<std::uint8_t> record = table_.NewRecord();
  Replace(blobs_, table_.Field(field), record, value);
  // Post stores the open image's value and writes the record into a new slot.
  table_.Post(record);
  return record;
}

TBlobReference BlobTableTest::Reference(std::uint16_t field, std::span<const std::uint8_t> record) const {
  return ReadBlobSlot(record, table_.Field(field)).reference;
}

TBlobBlockHeader BlobTableTest::BlockHeader(std::uint32_t number) {
  TBlockLookup lookup = table_.Blob().GetBlock(number);
  // Another user's change was taken over meanwhile; the caches are fresh now.
  if (!lookup.ok) lookup = table_.Blob().GetBlock(number);
  const TBufferPin pin(lookup.block);
  return lookup.block->BlockHeader();
}

}  // namespace kura::blob_test
