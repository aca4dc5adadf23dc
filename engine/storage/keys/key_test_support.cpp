/*
 * Builds small tables for key tests. LayOut numbers the given fields from 1 and takes the record
 * size from LayoutRecord. TTestTable wraps the resulting record fields together with a locale and
 * its own error sink. Its methods look fields up by name, so tests can build records, set and get
 * values, define indexes and create TKeyLayouts without handling field numbers.
 */
#include "engine/storage/keys/key_test_support.h"

#include <stdexcept>

#include "engine/storage/formats/record_layout.h"

namespace kura::key_test {
namespace {

TLaidOutTable LayOut(std::vector<TFieldDescriptor> fields) {
  // Numbers follow declaration order and overwrite any number the descriptors carried; Index, Set
  // and Get rely on them through Number.
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i].number = static_cast<std::uint16_t>(i + 1);
  const std::uint32_t recordSize = LayoutRecord(fields).recordSize;
  return {std::move(fields), recordSize};
}

}  // namespace

TFieldDescriptor Field(std::string name, std::uint8_t type, std::uint8_t subtype, std::uint16_t declaredSize,
                       std::uint8_t scale) {
  return TFieldDescriptor{
      .name = std::move(name), .type = type, .subtype = subtype, .declaredSize = declaredSize, .scale = scale};
}

TTestTable::TTestTable(std::vector<TFieldDescriptor> definitions, std::uint32_t localeId)
    : TTestTable(LayOut(std::move(definitions)), localeId) {}

TTestTable::TTestTable(const TLaidOutTable& table, std::uint32_t localeId)
    : localeId_(localeId), fields_(table.fields, table.recordSize, localeId, errors_, "Test") {}

std::uint16_t TTestTable::Number(std::string_view name) const {
  const TFieldDescriptor* field = FindFieldByName(fields_.Fields(), name);
  // An unknown name throws std::invalid_argument rather than raising an engine error.
  if (field == nullptr) throw std::invalid_argument("no field " + std::string(name));
  return field->number;
}

std::vector<std::uint8_t> TTestTable::NewRecord(std::int32_t recordID) const {
  // The record starts zero-filled at its in-memory size, with only the RecordID set.
  std::vector<std::uint8_t> record(fields_.InMemoryRecordSize());
  SetRecordID(record, recordID);
  return record;
}

void TTestTable::Set(std::vector<std::uint8_t>& record, std::string_view name, const TFieldValue& value) const {
  fields_.SetField(Number(name), record, value);
}

TFieldValue TTestTable::Get(const std::vector<std::uint8_t>& record, std::string_view name) const {
  return fields_.GetField(Number(name), record);
}

TIndexKeyDefinition TTestTable::Index(const std::vector<std::string_view>& names, std::vector<bool> descending,
                                      bool unique, bool caseInsensitive) const {
  TIndexKeyDefinition definition{.indexName = "ByTest", .descending = std::move(descending), .unique = unique,
                                 .caseInsensitive = caseInsensitive};
  // Names become field numbers in the order given, which becomes the key order.
  for (std::string_view name : names) definition.fieldNumbers.push_back(static_cast<std::int16_t>(Number(name)));
  return definition;
}

TKeyLayout TTestTable::Layout(const TIndexKeyDefinition& definition) {
  // Each call makes a new layout on the table's fields, locale and error sink, under the table
  // name Test.
  return TKeyLayout(fields_.Fields(), definition, localeId_, errors_, "Test");
}

}  // namespace kura::key_test
