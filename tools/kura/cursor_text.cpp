/*
 * Writes a cursor's records as text: a header line, then one line per record, where each field is
 * read through ReadFieldValue, turned into text by FieldValueToText and joined with the others.
 */
#include "tools/kura/cursor_text.h"

#include <string>
#include <vector>

#include "tools/kura/cursor_field_values.h"
#include "tools/kura/field_text.h"
#include "tools/kura/record_text.h"

namespace kura::tool {

void WriteCursorText(TDataCursor& cursor, std::span<const TFieldDescriptor> fields, std::ostream& out) {
  out << FormatHeaderLine(fields) << '\n';
  std::vector<std::uint8_t> record(cursor.RecordSize());
  std::vector<std::string> texts(fields.size());
  cursor.First();
  // The walk runs while the cursor answers 0; the first nonzero code from GetCurrentRecord or Next
  // ends the output.
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      texts[i] = FieldValueToText(fields[i], ReadFieldValue(cursor, fields[i], record));
    }
    out << JoinFields(texts) << '\n';
  }
}

}  // namespace kura::tool
