/*
 * Implements the Kura side of the workload: the Records table definition, writing the sample
 * records through a cursor, and reading them back into digests. TKuraSession pairs an engine
 * session with an opened database and frees the session both when it is destroyed and when the
 * open fails. The writer and the reader each own a session and declare their cursors after it, so
 * the cursors are built on an opened directory. ConfigureKuraEngine has to run before the first
 * session. AddRecord reads only fields 1 to 4, so every table shape gives the same digest for the
 * same records.
 */
#include "bench/kura_records.h"

#include <stdexcept>
#include <variant>
#include <vector>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_descriptor.h"

namespace kura::bench {
namespace {

constexpr std::string_view kTableName = "Records";
constexpr std::string_view kNameIndex = "Name";
// These field numbers are used both in the field descriptors and in every SetField and GetField
// call, so the two must stay in step.
constexpr std::uint16_t kIdField = 1;
constexpr std::uint16_t kNameField = 2;
constexpr std::uint16_t kAmountField = 3;
constexpr std::uint16_t kDayField = 4;
// The field after the four values: the note or the category.
constexpr std::uint16_t kNoteField = 5;
// Both can be number 5 because each definition adds at most one of Note and Category.
constexpr std::uint16_t kCategoryField = 5;
// SQLite's page size, for index pages.
constexpr std::uint32_t kIndexPageSize = 4096;
constexpr std::uint32_t kBlobBlockSize = 512;

TTableDefinition RecordsDefinition(TRecordShape shape) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.indexPageSize = kIndexPageSize;
  parameters.blobBlockSize = kBlobBlockSize;
  parameters.fields = {
      TFieldDescriptor{.number = kIdField, .name = "Id", .type = kTypeInteger},
      TFieldDescriptor{.number = kNameField, .name = "Name", .type = kTypeString, .declaredSize = kNameSize},
      TFieldDescriptor{.number = kAmountField, .name = "Amount", .type = kTypeFloat},
      TFieldDescriptor{.number = kDayField, .name = "Day", .type = kTypeDate},
  };
  // A shape is exactly one value, so at most one of the two fields below is appended.
  if (shape == TRecordShape::rsWithNote) {
    parameters.fields.push_back(
        TFieldDescriptor{.number = kNoteField, .name = "Note", .type = kTypeBlob, .subtype = kSubtypeMemo});
  }
  if (shape == TRecordShape::rsWithCategory) {
    parameters.fields.push_back(TFieldDescriptor{.number = kCategoryField, .name = "Category", .type = kTypeInteger});
  }
  // The primary index is on Id and the secondary index, named kNameIndex, is on Name. The reader's
  // byName_ cursor selects that index by the same name.
  const TIndexField id[] = {{.number = kIdField}};
  const TIndexField name[] = {{.number = kNameField}};
  definition.primaryIndex = MakeIndexDescriptor("", id, true, false, TIndexCompression::icNone, parameters.fields);
  definition.secondaryIndexes = {
      MakeIndexDescriptor(kNameIndex, name, false, false, TIndexCompression::icNone, parameters.fields)};
  return definition;
}

// Only Id, Name, Amount and Day are read, so the Note or Category field never affects the digest.
// std::get throws if a field comes back with another type.
void AddRecord(const TRecordFields& fields, std::span<const std::uint8_t> record, TRecordDigest& digest) {
  digest.Add(static_cast<std::int32_t>(std::get<std::int64_t>(fields.GetField(kIdField, record))),
             std::get<std::string>(fields.GetField(kNameField, record)),
             std::get<double>(fields.GetField(kAmountField, record)),
             std::get<TDateValue>(fields.GetField(kDayField, record)).dayNumber);
}

// Records are visited in the cursor's current order, whether that is the primary index, the Name
// index or natural order, and only those passing an active filter are seen.
void AddAll(TDataCursor& cursor, TRecordDigest& digest) {
  for (cursor.First(); !cursor.Eof(); cursor.Next()) AddRecord(cursor.Fields(), cursor.CurrentRecord(), digest);
}

// A filter of a cursor, active while the object lives.
class TActiveFilter {
 public:
  // The filter is created first and then activated. If activation throws, the filter is removed
  // before the exception is rethrown, so a failed filter does not stay on the cursor.
  TActiveFilter(TDataCursor& cursor, const std::string& expression)
      : cursor_(cursor), filter_(cursor.AddFilter(expression)) {
    try {
      cursor_.ActivateFilter(&filter_);
    } catch (...) {
      cursor_.RemoveFilter(&filter_);
      throw;
    }
  }
  // The destructor may run while an exception is unwinding, so a failed removal is swallowed here
  // rather than thrown.
  ~TActiveFilter() {
    try {
      cursor_.RemoveFilter(&filter_);
    } catch (const std::exception&) {
      // The filter then goes when the cursor closes.
    }
  }
  TActiveFilter(const TActiveFilter&) = delete;
  TActiveFilter& operator=(const TActiveFilter&) = delete;

 private:
  TDataCursor& cursor_;
  TFilter& filter_;
};

// The records of `cursor` that pass the filter expression, in the cursor's order.
void AddFiltered(TDataCursor& cursor, const std::string& expression, TRecordDigest& digest) {
  // The filter is removed when this function returns, so the next AddFiltered on the same cursor
  // starts with no filter.
  const TActiveFilter filter(cursor, expression);
  AddAll(cursor, digest);
}

}  // namespace

void ConfigureKuraEngine(TDataEngine& engine) {
  // Data and index buffers each get half of kCacheBytes, so together they stay within the budget;
  // an odd byte is dropped by the integer division.
  engine.SetMaxTableDataBufferSize(static_cast<std::uint32_t>(kCacheBytes / 2));
  engine.SetMaxTableIndexBufferSize(static_cast<std::uint32_t>(kCacheBytes / 2));
}

TKuraSession::TKuraSession(TDataEngine& engine, const std::string& directory)
    : engine_(engine), session_(engine.CreateSession("bench")) {
  // A throwing constructor never runs its destructor, so the session is freed here before the
  // exception is rethrown.
  try {
    directory_ = &session_->OpenDatabase(directory);
  } catch (...) {
    engine_.FreeSession(session_);
    throw;
  }
}

TKuraSession::~TKuraSession() { engine_.FreeSession(session_); }

TKuraWriter::TKuraWriter(TDataEngine& engine, const std::string& directory, TWriteMode mode, TRecordShape shape)
    : mode_(mode), shape_(shape), session_(engine, directory), cursor_(session_.Directory()) {
  TDataDirectory& database = session_.Directory();
  database.CloseTable(database.CreateTable(kTableName, RecordsDefinition(shape)));
  // Only wmExclusive opens the cursor exclusive; wmShared and wmTransaction both share the table.
  cursor_.OpenCursor(kTableName, {.exclusive = mode == TWriteMode::wmExclusive});
}

void TKuraWriter::Insert(std::span<const TSampleRecord> records) {
  const TRecordFields& fields = cursor_.Fields();
  std::vector<std::uint8_t> record(cursor_.RecordSize());
  TDataDirectory& database = session_.Directory();
  // In transaction mode the whole batch is one transaction, started before the first insert and
  // committed after the last.
  if (mode_ == TWriteMode::wmTransaction) database.StartTransaction();
  for (const TSampleRecord& sample : records) {
    cursor_.InitNewRecord(record);
    fields.SetField(kIdField, record, std::int64_t{sample.id});
    fields.SetField(kNameField, record, sample.name);
    fields.SetField(kAmountField, record, sample.amount);
    fields.SetField(kDayField, record, TDateValue{sample.day});
    if (shape_ == TRecordShape::rsWithNote) {
      const std::string note = NoteOf(sample);
      // The note is written at offset 0 of the new record's Note blob, kNoteSize bytes from
      // NoteOf.
      const TOpenedBlob blob = cursor_.OpenBlob(kNoteField, record, TBlobOpenMode::bomReadWrite);
      cursor_.WriteBlob(blob.handle, 0, std::span(reinterpret_cast<const std::uint8_t*>(note.data()), note.size()));
    }
    if (shape_ == TRecordShape::rsWithCategory) fields.SetField(kCategoryField, record, std::int64_t{CategoryOf(sample)});
    // Like an SQL INSERT, the write leaves the cursor where it was.
    cursor_.InsertRecord(record, {.reposition = false});
  }
  // Written, not forced to disk, like every mode of the comparison.
  if (mode_ == TWriteMode::wmTransaction) database.Commit(false);
}

void TKuraWriter::Close() { cursor_.CloseCursor(); }

// All three cursors are on the same table within one session. They differ only in their index or
// order, which the constructor sets.
TKuraReader::TKuraReader(TDataEngine& engine, const std::string& directory)
    : session_(engine, directory),
      byName_(session_.Directory()),
      byId_(session_.Directory()),
      natural_(session_.Directory()) {
  byName_.OpenCursor(kTableName);
  // Selecting the Name index makes ScanByName return records in name order, with equal names in
  // their insertion order.
  byName_.SetIndexByName(kNameIndex);
  byId_.OpenCursor(kTableName);
  natural_.OpenCursor(kTableName, {.naturalOrder = true});
}

TRecordDigest TKuraReader::ScanByName() {
  TRecordDigest digest;
  AddAll(byName_, digest);
  return digest;
}

TRecordDigest TKuraReader::Lookup(std::span<const std::int32_t> keys) {
  TRecordDigest digest;
  for (const std::int32_t key : keys) {
    const TFieldValue value = std::int64_t{key};
    // The search key has the single Id field. A missing id throws and names the key, instead of
    // adding a wrong record to the digest.
    if (!byId_.FindKey(byId_.SearchKey({&value, 1}), false)) {
      throw std::runtime_error("Kura lost the record " + std::to_string(key));
    }
    AddRecord(byId_.Fields(), byId_.CurrentRecord(), digest);
  }
  return digest;
}

std::int64_t TKuraReader::Count() { return byId_.RecordCount(); }

TRecordDigest TKuraReader::FilterIndexed(const TFilterConditions& conditions) {
  TRecordDigest digest;
  // The two filters run one after the other on the primary-index cursor, so each part comes in id
  // order, matching the two id-sorted parts of FilterIndexedDigest. With 1000 records the second
  // expression reads "Id BETWEEN 401 AND 500".
  AddFiltered(byId_, "Name = '" + conditions.name + "'", digest);
  AddFiltered(byId_,
              "Id BETWEEN " + std::to_string(conditions.lowId) + " AND " + std::to_string(conditions.highId), digest);
  return digest;
}

TRecordDigest TKuraReader::FilterScan(const TFilterConditions& conditions) {
  TRecordDigest digest;
  // std::to_string of the double gives six decimals, so the expression reads "Amount >
  // 800000.000000". Records come in natural order, and FilterScanDigest compares them in the
  // sample records' own order.
  AddFiltered(natural_, "Amount > " + std::to_string(conditions.minAmount), digest);
  return digest;
}

}  // namespace kura::bench
