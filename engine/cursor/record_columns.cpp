/*
 * Binds expression column nodes to a table's record fields and fills them from record images.
 * ResolveRecordColumn looks a column's name up once and stores the field's number, type, subtype,
 * size and scale in the node. LoadRecordColumn then uses that stored number for each record, so a
 * column must be resolved before it is loaded.
 */
#include "engine/cursor/record_columns.h"

#include <algorithm>

#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {

// The table's own fields are searched before RecordID and RecordHash, so a real field with either
// of those names is the one found.
const TFieldDescriptor* FieldNamed(const TRecordFields& fields, std::string_view name) {
  for (const TFieldDescriptor& field : fields.Fields()) {
    if (SameNameIgnoringCase(field.name, name)) return &field;
  }
  for (const std::uint16_t pseudo : {kRecordIDFieldNumber, kRecordHashFieldNumber}) {
    const TFieldDescriptor& field = fields.Field(pseudo);
    if (SameNameIgnoringCase(field.name, name)) return &field;
  }
  return nullptr;
}

bool IsPseudoField(const TFieldDescriptor& field) {
  return field.number == kRecordIDFieldNumber || field.number == kRecordHashFieldNumber;
}

}  // namespace

bool ResolveRecordColumn(const TRecordFields& fields, TExpToken& column) {
  const TFieldDescriptor* field = FieldNamed(fields, column.columnName);
  if (field == nullptr) return false;
  column.sourceField = field->number;
  column.correlationName.clear();
  column.dataType = field->type;
  column.subtype = field->subtype;
  column.size = field->physicalSize;
  column.scale = field->physicalScale;
  return true;
}

void LoadRecordColumn(const TRecordFields& fields, std::span<const std::uint8_t> record, TExpToken& column,
                      const TMemoReader& readMemo) {
  const TFieldDescriptor& field = fields.Field(column.sourceField);
  const bool pseudo = IsPseudoField(field);
  // An ordinary field begins with a flag byte, where zero means null, and its value starts one
  // byte later. The pseudo fields have no flag byte, so they are never null here and their value
  // starts at the offset itself.
  if (!pseudo && record[field.offset] == 0) {
    PutNull(column);
    return;
  }
  if (field.type == kTypeBlob && field.subtype == kSubtypeMemo) {
    PutText(column, readMemo(field.number, record));
    return;
  }
  const std::size_t start = field.offset + (pseudo ? 0 : 1);
  // The buffer is grown only when it is smaller than the field, so a node reused across records
  // keeps its larger buffer.
  if (column.ValueCapacity() < field.physicalSize) column.SetValueCapacity(field.physicalSize);
  const std::span<const std::uint8_t> bytes = record.subspan(start, field.physicalSize);
  std::ranges::copy(bytes, column.Value().begin());
  column.isNull = false;
}

}  // namespace kura
