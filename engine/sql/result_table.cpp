/*
 * Builds the definition of the table that a query result is written to, and creates that table.
 * ResultTableDefinition copies the shape's storage parameters and fields and renumbers the fields
 * from 1. It then adds a unique primary index that ends in the record-ID field, plus the optional
 * group and distinct indexes, with key sizes taken from a laid-out copy of the fields.
 * CreateResultTable chooses the name, sets the description and opens a cursor on the new table.
 */
#include "engine/sql/result_table.h"

#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {


TIndexDescriptor IndexOn(std::string_view name, std::vector<TIndexField> fields, bool unique, bool caseInsensitive,
                         std::span<const TFieldDescriptor> laidOut) {
  // Index compression is always none here; `laidOut` supplies the physical field sizes that the
  // key descriptor is built from.
  return MakeIndexDescriptor(name, fields, unique, caseInsensitive, TIndexCompression::icNone, laidOut);
}

}  // namespace

TTableDefinition ResultTableDefinition(const TResultTableShape& shape, bool temporary) {
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.localeID = shape.localeId;
  parameters.blobBlockSize = shape.blobBlockSize;
  parameters.indexPageSize = shape.indexPageSize;
  parameters.encrypted = shape.encrypted;
  parameters.password = shape.password;
  parameters.fields = shape.fields;
  for (std::size_t i = 0; i < parameters.fields.size(); ++i) {
    // Numbers come from position alone, so three fields become 1, 2 and 3 whatever numbers the
    // shape carried.
    parameters.fields[i].number = static_cast<std::uint16_t>(i + 1);
  }
  // Key sizes are derived from the fields' physical sizes.
  std::vector<TFieldDescriptor> laidOut = parameters.fields;
  // Only the copy is laid out, so the fields stored in the parameters keep the numbering set
  // above.
  LayoutRecord(laidOut);

  std::vector<TIndexField> primary = shape.primaryKey;
  // The record ID ends every primary key, so keys stay distinct even when rows repeat the key
  // columns and the index can be unique; an empty primaryKey gives a key on the record ID alone.
  primary.push_back({kRecordIDKeyField, false});
  definition.primaryIndex = IndexOn("", primary, true, shape.primaryCaseInsensitive, laidOut);
  if (!shape.groupKey.empty()) {
    definition.secondaryIndexes.push_back(IndexOn(kGroupByIndexName, shape.groupKey, false, false, laidOut));
  }
  if (shape.distinct) {
    definition.secondaryIndexes.push_back(
        IndexOn(kDistinctIndexName, {{kRecordHashKeyField, false}}, false, false, laidOut));
  }
  definition.temporary = temporary;
  return definition;
}

std::unique_ptr<TDataCursor> CreateResultTable(TDataDirectory& directory, const TResultTableShape& shape,
                                               std::string_view intoName) {
  // An empty `intoName` is what makes the table temporary, and it then gets a fresh name from the
  // directory.
  const bool temporary = intoName.empty();
  const std::string name = temporary ? directory.UniqueTableName() : std::string(intoName);
  TTableDefinition definition = ResultTableDefinition(shape, temporary);
  // The description is set after the definition is built, so the name is known; the name "X" gives
  // "query (X)".
  definition.parameters.description = "query (" + name + ")";
  auto cursor = std::make_unique<TDataCursor>(directory);
  cursor->CreateAndOpen(name, definition);
  return cursor;
}

}  // namespace kura
