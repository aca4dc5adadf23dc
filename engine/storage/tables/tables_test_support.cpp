/*
 * Helpers shared by the table tests and their helper process: a sample table definition, lock
 * retry settings for an engine and a session, and record access. AppendRecord writes a record the
 * way a cursor insert does, under the table's write lock, and CountInSlot reads the Count field
 * back through the data cache.
 */
#include "engine/storage/tables/tables_test_support.h"

#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura::table_test {

TTableDefinition SampleDefinition(bool withBlob) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.indexPageSize = 4096;
  parameters.blobBlockSize = 512;
  parameters.userMajorVersion = 1;
  parameters.description = "sample";
  parameters.fields = {
      TFieldDescriptor{.number = 1, .name = "Name", .type = kTypeString, .declaredSize = 20},
      TFieldDescriptor{.number = 2, .name = "Count", .type = kTypeInteger},
      TFieldDescriptor{.number = 3, .name = "Serial", .type = kTypeInteger, .subtype = kSubtypeAutoInc},
  };
  if (withBlob) {
    // Only with this Memo field does the sample table get a BLOB file.
    parameters.fields.push_back(
        TFieldDescriptor{.number = 4, .name = "Notes", .type = kTypeBlob, .subtype = kSubtypeMemo});
  }
  return definition;
}

void UseLockRetries(TDataEngine& engine, const TLockRetryRule& rule) {
  // The same wait and retry count, narrowed to 16 bits, go to all three kinds of table lock.
  const auto wait = static_cast<std::uint16_t>(rule.waitTime);
  const auto retries = static_cast<std::uint16_t>(rule.retryCount);
  engine.SetTableReadLockWaitTime(wait);
  engine.SetTableReadLockRetryCount(retries);
  engine.SetTableWriteLockWaitTime(wait);
  engine.SetTableWriteLockRetryCount(retries);
  engine.SetTableTransLockWaitTime(wait);
  engine.SetTableTransLockRetryCount(retries);
}

TDataSession& THelperSession::Session() {
  if (session_ == nullptr) session_ = engine_.CreateSession("helper");
  return *session_;
}

std::string THelperSession::Retries(std::istringstream& words) {
  TLockRetryRule rule;
  words >> rule.waitTime >> rule.retryCount;
  // The engine settings come first: Session() may create the session, and the engine takes
  // settings only before its first session activates it.
  UseLockRetries(engine_, rule);
  Session().SetLockWaitTime(static_cast<std::uint16_t>(rule.waitTime));
  // The session's retry count is narrowed to 8 bits, unlike the 16 bits the table locks take.
  Session().SetLockRetryCount(static_cast<std::uint8_t>(rule.retryCount));
  return "ok";
}

std::uint32_t AppendRecord(TDataTable& table, std::int32_t count) {
  table.BeginWrite();
  // The next RecordID is read under the write lock begun above and recorded with RaiseLastRecordID
  // once the record is stored.
  const auto recordID = static_cast<std::int32_t>(table.NextRecordID());
  std::uint32_t slot = 0;
  {
    const TBufferPin pin(table.TakeRecordSlot().buffer);
    std::vector<std::uint8_t> record(pin->Content().size());
    SetRecordID(record, recordID);
    const TFieldDescriptor& field = *table.FindField("Count");
    // A presence byte of 1 at the field's offset marks the value as set; the little-endian count
    // follows after kPresenceByteSize bytes.
    record[field.offset] = 1;
    WriteLE<std::int32_t>(record.data() + field.offset + kPresenceByteSize, count);
    pin->SetContent(record);
    // The slot number is read while the pin is still held, before the scope releases it.
    slot = pin->Number();
  }
  table.RaiseLastRecordID(recordID);
  // A dirty buffer must be unpinned before the table writes it.
  table.FlushChange();
  table.EndWrite();
  return slot;
}

std::int32_t CountInSlot(TDataTable& table, std::uint32_t slot) {
  // Reads the value where AppendRecord wrote it, past the presence byte.
  const TBufferPin pin(table.DataFile().GetBuffer(slot).buffer);
  const TFieldDescriptor& field = *table.FindField("Count");
  return ReadLE<std::int32_t>(pin->Content().data() + field.offset + kPresenceByteSize);
}

void CreateSampleTable(TDataDirectory& directory, const std::string& name, bool withBlob) {
  // CreateTable returns the new open table, which is closed at once so a test can reopen it in the
  // mode it needs.
  directory.CloseTable(directory.CreateTable(name, SampleDefinition(withBlob)));
}

}  // namespace kura::table_test
