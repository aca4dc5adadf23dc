/*
 * Writes People records straight into a table for the cursor tests and their helper process,
 * without going through a cursor. Each change holds the table's write lock through TWriteScope and
 * rewrites the record image with its slot link, RecordID and recomputed hash. It then updates that
 * record's key in every index and ends with FlushChange with the index flag set. PeopleDefinition
 * builds the schema these functions assume. ChurnScript and ApplyChurn produce a repeatable series
 * of inserts, updates and deletes, together with the set of people it leaves.
 */
#include "engine/cursor/cursor_test_support.h"

#include <random>

#include <stdexcept>
#include <variant>

#include "engine/cursor/table_index.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_directory.h"

namespace kura::cursor_test {
namespace {

// Holds the table's write lock; the change is written before it is released.
class TWriteScope {
 public:
  // BeginWrite in the constructor and EndWrite in the destructor keep the lock paired even when
  // the change throws.
  explicit TWriteScope(TDataTable& table) : table_(table) { table_.BeginWrite(); }
  ~TWriteScope() { table_.EndWrite(); }
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;

 private:
  TDataTable& table_;
};

// A refused lookup becomes std::logic_error; the returned pin keeps the buffer held while the
// caller uses it.
TBufferPin PinnedRecord(TDataTable& table, std::uint32_t slot) {
  const TBufferLookup lookup = table.DataFile().GetBuffer(slot);
  // Under the write lock the table is up to date: a refused read is a broken test.
  if (!lookup.ok) throw std::logic_error("the table changed under the write lock");
  return TBufferPin(lookup.buffer);
}

// Copies the whole stored content, so the bytes outlive a temporary pin and can be edited freely.
std::vector<std::uint8_t> ContentOf(const TBufferPin& pin) {
  return {pin->Content().begin(), pin->Content().end()};
}

// The hash is computed over the field values, so it is redone after fields are set and before the
// content is written.
void Rehash(const TDataTable& table, std::vector<std::uint8_t>& record) {
  SetRecordHash(record, ComputeRecordHash(record, table.Fields()));
}

// Every index of the table, in slot order.
template <typename Action>
void ForEachIndex(TDataTable& table, const TRecordFields& fields, Action action) {
  // Starts at the primary slot and runs through SecondaryIndexCount, building a fresh TTableIndex
  // for each slot.
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= table.IndexFile().SecondaryIndexCount(); ++slot) {
    TTableIndex index(table, fields, slot);
    action(index);
  }
}

}  // namespace

TTableDefinition PeopleDefinition() {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.indexPageSize = 1024;
  parameters.blobBlockSize = 512;
  parameters.fields = {
      TFieldDescriptor{.number = kNameField, .name = "Name", .type = kTypeString, .declaredSize = 20},
      TFieldDescriptor{.number = kCountField, .name = "Count", .type = kTypeInteger},
      TFieldDescriptor{.number = kCityField, .name = "City", .type = kTypeString, .declaredSize = 20},
  };
  // Key fields are listed in key order; NameCount is unique and City compares case-insensitively.
  const TIndexField nameCount[] = {{.number = kNameField}, {.number = kCountField}};
  const TIndexField count[] = {{.number = kCountField}};
  const TIndexField cityName[] = {{.number = kCityField}, {.number = kNameField}};
  const auto index = [&](std::string_view name, std::span<const TIndexField> keyFields, bool unique,
                         bool caseInsensitive) {
    // The lambda fixes no compression and the table's field list, so each call names only the key,
    // uniqueness and case handling.
    return MakeIndexDescriptor(name, keyFields, unique, caseInsensitive, TIndexCompression::icNone, parameters.fields);
  };
  definition.secondaryIndexes = {index("NameCount", nameCount, true, false), index("Count", count, false, false),
                                 index("City", cityName, false, true)};
  return definition;
}

// Uses the header's record size and locale and the engine's error object, matching how cursors
// read the table.
TRecordFields FieldsOf(const TDataTable& table) {
  return TRecordFields(table.Fields(), table.Header().recordSize, table.Header().localeID,
                       table.Directory().Engine().Errors(), table.TableName());
}

TPerson PersonOf(const TRecordFields& fields, std::span<const std::uint8_t> record) {
  // A field that does not hold a string reads as an empty text, and a Count that is not an integer
  // reads as 0.
  const auto text = [&](std::uint16_t field) {
    const TFieldValue value = fields.GetField(field, record);
    const auto* string = std::get_if<std::string>(&value);
    return string != nullptr ? *string : std::string();
  };
  const TFieldValue count = fields.GetField(kCountField, record);
  return {.name = text(kNameField),
          .count = static_cast<std::int32_t>(std::holds_alternative<std::int64_t>(count) ? std::get<std::int64_t>(count) : 0),
          .city = text(kCityField)};
}

std::uint32_t InsertPerson(TDataTable& table, const TPerson& person) {
  const TRecordFields fields = FieldsOf(table);
  const TWriteScope write(table);
  // The RecordID is read once the write lock is held, and the table's counter is raised only after
  // the record is in its slot.
  const auto recordID = static_cast<std::int32_t>(table.NextRecordID());
  std::vector<std::uint8_t> record(fields.RecordSize(), 0);
  std::uint32_t slot = 0;
  {
    const TBufferLookup lookup = table.TakeRecordSlot();
    if (!lookup.ok) throw std::logic_error("the table changed under the write lock");
    const TBufferPin pin(lookup.buffer);
    slot = pin->Number();
    // The record stores its own slot number next to its RecordID, as a cursor's insert writes it.
    SetRecordLink(record, slot);
    SetRecordID(record, recordID);
    fields.SetField(kNameField, record, person.name);
    fields.SetField(kCountField, record, std::int64_t{person.count});
    fields.SetField(kCityField, record, person.city);
    Rehash(table, record);
    pin->SetContent(record);
  }
  table.RaiseLastRecordID(recordID);
  // Each index maps the key of the new record image to its slot.
  ForEachIndex(table, fields, [&](TTableIndex& index) { index.Tree().Insert(index.KeyOf(record), slot); });
  table.FlushChange({.index = true});
  return slot;
}

void DeleteRecord(TDataTable& table, std::uint32_t slot) {
  const TRecordFields fields = FieldsOf(table);
  const TWriteScope write(table);
  // The old content is read first because every index key to remove is derived from it.
  std::vector<std::uint8_t> record = ContentOf(PinnedRecord(table, slot));
  ForEachIndex(table, fields, [&](TTableIndex& index) { index.Tree().Delete(index.KeyOf(record), slot); });
  {
    const TBufferPin pin = PinnedRecord(table, slot);
    // ReleaseRecordSlot takes the data file header and the record image by reference; the changed
    // image is then written back under a fresh pin.
    ReleaseRecordSlot(table.DataFile().Header(), slot, record);
    pin->SetContent(record);
  }
  table.FlushChange({.index = true});
}

void UpdateCount(TDataTable& table, std::uint32_t slot, std::int32_t count) {
  const TRecordFields fields = FieldsOf(table);
  const TWriteScope write(table);
  // Only keys containing Count can differ, so for People only NameCount and Count are replaced,
  // and the comparison below skips the rest.
  const std::vector<std::uint8_t> before = ContentOf(PinnedRecord(table, slot));
  std::vector<std::uint8_t> after = before;
  fields.SetField(kCountField, after, std::int64_t{count});
  Rehash(table, after);
  PinnedRecord(table, slot)->SetContent(after);
  ForEachIndex(table, fields, [&](TTableIndex& index) {
    const std::vector<std::uint8_t> oldKey = index.KeyOf(before);
    const std::vector<std::uint8_t> newKey = index.KeyOf(after);
    if (oldKey != newKey) index.Tree().Replace(oldKey, newKey, slot);
  });
  table.FlushChange({.index = true});
}

std::vector<TChurnChange> ChurnScript(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  // Drawn by hand from the raw numbers, so that every process draws the same script.
  const auto below = [&](std::uint32_t limit) { return static_cast<std::uint32_t>(random() % limit); };
  std::vector<TChurnChange> script;
  TPeople people;
  for (int i = 0; i < count; ++i) {
    TChurnChange change;
    // Rolls 0 and 1 insert (as does any roll while nobody exists), 2 updates and 3 deletes; for
    // example, with three people, a roll of 3 removes one of them.
    const std::uint32_t roll = below(4);
    if (people.empty() || roll < 2) {
      // Names N<i> carry the step number, so an insert never overwrites an existing person.
      change = {.kind = TChurnChange::TKind::ckInsert,
                .person = {.name = "N" + std::to_string(i), .count = static_cast<std::int32_t>(below(1000)),
                           .city = "City" + std::to_string(below(5))}};
    } else {
      auto chosen = people.begin();
      // TPeople is a map, so the drawn offset picks by name order; the draw happens for updates
      // and deletes alike.
      std::advance(chosen, below(static_cast<std::uint32_t>(people.size())));
      // Updates and deletes carry the person as it stood, with oldCount as the count before; an
      // update then changes only the count.
      change = {.kind = roll == 2 ? TChurnChange::TKind::ckUpdate : TChurnChange::TKind::ckDelete,
                .person = chosen->second,
                .oldCount = chosen->second.count};
      if (roll == 2) change.person.count = static_cast<std::int32_t>(below(1000));
    }
    // The model is advanced at once, so later steps choose only from people who exist at that
    // point.
    ApplyChurn(people, change);
    script.push_back(change);
  }
  return script;
}

void ApplyChurn(TPeople& people, const TChurnChange& change) {
  if (change.kind == TChurnChange::TKind::ckDelete) {
    // Inserts and updates both assign by name, since an update carries the whole person.
    people.erase(change.person.name);
  } else {
    people[change.person.name] = change.person;
  }
}

}  // namespace kura::cursor_test
