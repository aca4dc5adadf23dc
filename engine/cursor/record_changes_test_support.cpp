/*
 * Test helpers around one items table: its definition, conversion between TItem values and record
 * buffers through the cursor's field and BLOB calls, moving the cursor by name, checking the index
 * file against the table header, and reading a directory's files. FillRecord and InsertItem write
 * an item into a record, while ItemOf and CurrentItem read one back, so a test can compare whole
 * items before and after a change.
 */
#include "engine/cursor/record_changes_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <variant>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_check.h"
#include "engine/storage/index/index_tree.h"
#include "engine/storage/keys/key_layout.h"
#include "engine/storage/tables/data_directory.h"

namespace kura::change_test {

// Index pages are 1024 bytes and BLOB blocks 64 bytes, so a notes value of 300 bytes already needs
// several blocks.
TTableDefinition ItemsDefinition(std::uint32_t localeId, std::int32_t lastAutoIncValue) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.localeID = localeId;
  parameters.lastAutoIncValue = lastAutoIncValue;
  parameters.indexPageSize = 1024;
  parameters.blobBlockSize = 64;
  parameters.fields = {
      TFieldDescriptor{.number = kNameField, .name = "Name", .type = kTypeString, .declaredSize = 20, .required = true},
      TFieldDescriptor{.number = kCountField, .name = "Count", .type = kTypeInteger, .minValue = "0", .maxValue = "1000"},
      TFieldDescriptor{.number = kSerialField, .name = "Serial", .type = kTypeInteger, .subtype = kSubtypeAutoInc},
      TFieldDescriptor{.number = kCityField, .name = "City", .type = kTypeString, .declaredSize = 20, .minValue = "B"},
      TFieldDescriptor{.number = kNotesField, .name = "Notes", .type = kTypeBlob, .subtype = kSubtypeMemo},
  };
  const TIndexField name[] = {{.number = kNameField}};
  const TIndexField serial[] = {{.number = kSerialField}};
  // The City index keys on City first, then Count.
  const TIndexField cityCount[] = {{.number = kCityField}, {.number = kCountField}};
  definition.primaryIndex =
      MakeIndexDescriptor("", name, true, false, TIndexCompression::icNone, parameters.fields);
  definition.secondaryIndexes = {
      MakeIndexDescriptor("Serial", serial, true, false, TIndexCompression::icNone, parameters.fields),
      MakeIndexDescriptor("City", cityCount, false, true, TIndexCompression::icNone, parameters.fields)};
  return definition;
}

void PrintTo(const TItem& item, std::ostream* out) {
  const auto number = [](const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
  };
  *out << item.name << "/" << number(item.count) << "/" << number(item.serial) << "/" << item.city << "/"
       << item.notes;
}

void FillRecord(TDataCursor& cursor, std::span<std::uint8_t> record, const TItem& item) {
  const TRecordFields& fields = cursor.Fields();
  // Runs before the SetField calls; Notes keeps whatever state this leaves when the item's notes
  // are empty.
  cursor.InitNewRecord(record);
  const auto optionalNumber = [](const std::optional<std::int32_t>& value) -> TFieldValue {
    // A missing count or serial is written as a null field (monostate).
    if (!value) return std::monostate{};
    return std::int64_t{*value};
  };
  fields.SetField(kNameField, record, item.name);
  fields.SetField(kCountField, record, optionalNumber(item.count));
  fields.SetField(kSerialField, record, optionalNumber(item.serial));
  fields.SetField(kCityField, record, item.city);
  if (item.notes.empty()) return;
  // The notes are written from offset 0 through a handle opened on this record buffer.
  const TOpenedBlob notes = cursor.OpenBlob(kNotesField, record, TBlobOpenMode::bomReadWrite);
  cursor.WriteBlob(notes.handle, 0, std::span(reinterpret_cast<const std::uint8_t*>(item.notes.data()), item.notes.size()));
}

// Returns the buffer that was passed to InsertRecord.
std::vector<std::uint8_t> InsertItem(TDataCursor& cursor, const TItem& item, const TInsertOptions& options) {
  std::vector<std::uint8_t> record(cursor.RecordSize());
  FillRecord(cursor, record, item);
  cursor.InsertRecord(record, options);
  return record;
}

TItem ItemOf(TDataCursor& cursor, std::span<const std::uint8_t> record) {
  const TRecordFields& fields = cursor.Fields();
  // Values that are not strings, such as a null field, read as an empty string; non-integers read
  // as nullopt, and integers are narrowed to 32 bits.
  const auto text = [&](std::uint16_t field) {
    const TFieldValue value = fields.GetField(field, record);
    const auto* string = std::get_if<std::string>(&value);
    return string != nullptr ? *string : std::string();
  };
  const auto number = [&](std::uint16_t field) -> std::optional<std::int32_t> {
    const TFieldValue value = fields.GetField(field, record);
    const auto* integer = std::get_if<std::int64_t>(&value);
    if (integer == nullptr) return std::nullopt;
    return static_cast<std::int32_t>(*integer);
  };
  TItem item{.name = text(kNameField),
             .count = number(kCountField),
             .serial = number(kSerialField),
             .city = text(kCityField)};
  // OpenBlob takes a writable record, so the const record is copied first; the whole value,
  // notes.length bytes from offset 0, is read and the handle is then freed.
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  const TOpenedBlob notes = cursor.OpenBlob(kNotesField, copy, TBlobOpenMode::bomReadOnly);
  item.notes.resize(notes.length);
  cursor.ReadBlob(notes.handle, 0, std::span(reinterpret_cast<std::uint8_t*>(item.notes.data()), item.notes.size()));
  cursor.FreeBlob(notes.handle);
  return item;
}

std::optional<TItem> CurrentItem(TDataCursor& cursor) {
  std::vector<std::uint8_t> record(cursor.RecordSize());
  // Any nonzero status from GetCurrentRecord gives nullopt.
  if (cursor.GetCurrentRecord(record) != 0) return std::nullopt;
  return ItemOf(cursor, record);
}

std::vector<std::string> Names(TDataCursor& cursor) {
  std::vector<std::string> names;
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  // When the first read fails the list stays empty; after that each Next that returns 0 adds one
  // name, so the list follows the cursor's current order.
  if (cursor.GetCurrentRecord(record) != 0) return names;
  do {
    // std::get throws std::bad_variant_access if Name is not read as a string.
    names.push_back(std::get<std::string>(cursor.Fields().GetField(kNameField, record)));
  } while (cursor.Next(record) == 0);
  return names;
}

bool GoToName(TDataCursor& cursor, const std::string& name) {
  const std::uint16_t field[] = {kNameField};
  const TFieldValue value[] = {name};
  return cursor.Locate(field, value);
}

std::vector<std::string> IndexProblems(TDataTable& table) {
  std::vector<std::unique_ptr<TKeyLayout>> layouts;
  TIndexFile& file = table.IndexFile();
  const TDataFileHeader& header = table.Header();
  const TIndexCheckSubject subject{
      .comparisonOf =
          [&](std::uint8_t slot) {
            layouts.push_back(std::make_unique<TKeyLayout>(table.Fields(), KeyDefinitionOf(file.Descriptor(slot)),
                                                           header.localeID, table.Directory().Engine().Errors(),
                                                           table.TableName()));
            return KeyComparisonOf(*layouts.back());
          },
      .recordSlots = header.nextSlot - 1,
      .recordCount = header.recordCount};
  return CheckIndexFile(file, subject);
}

TFileBytes ReadFiles(const std::string& directory) {
  TFileBytes files;
  // Lists the directory without descending into subdirectories and reads each file whole, in
  // binary, keyed by its file name alone.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream file(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  return files;
}

}  // namespace kura::change_test
