/*
 * Builds one laid-out record with one field of each type from a table of UTF-8 definitions, and
 * looks fields up in it by UTF-8 name. Names become cp932 both when the fields are built and when
 * they are looked up, so a non-ASCII name such as 価格 matches. LayoutRecord is applied to the whole
 * vector once, before a function-local static keeps it. Each span and reference handed out points
 * into that static vector, so it stays valid until the program ends.
 */
#include "tools/kura/text_format_test_support.h"

#include <stdexcept>
#include <string>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "platform/text/charset.h"

namespace kura::tool::text_test {
namespace {

// In the table below, declaredSize is nonzero only for the sized fields (Name, Code, Wide, Guid,
// Raw, Varying). Scale is nonzero only for the BCD fields; every other field leaves both at 0.
struct TDefinition {
  std::string_view utf8Name;
  std::uint8_t type;
  std::uint8_t subtype;
  std::uint16_t declaredSize;
  std::uint8_t scale;
};

constexpr TDefinition kDefinitions[] = {
    {"Name", kTypeString, kSubtypeNone, 10, 0},       {"Code", kTypeString, kSubtypeFixedChar, 5, 0},
    {"Wide", kTypeString, kSubtypeWideString, 4, 0},  {"Guid", kTypeString, kSubtypeGuid, 38, 0},
    {"Day", kTypeDate, kSubtypeNone, 0, 0},           {"Data", kTypeBlob, kSubtypeNone, 0, 0},
    {"Notes", kTypeBlob, kSubtypeMemo, 0, 0},         {"Picture", kTypeBlob, kSubtypeGraphic, 0, 0},
    {"Flag", kTypeBoolean, kSubtypeNone, 0, 0},       {"Small", kTypeSmallInt, kSubtypeNone, 0, 0},
    {"Count", kTypeInteger, kSubtypeNone, 0, 0},      {"Serial", kTypeInteger, kSubtypeAutoInc, 0, 0},
    {"Ratio", kTypeFloat, kSubtypeNone, 0, 0},        {"Price", kTypeFloat, kSubtypeCurrency, 0, 0},
    {"Amount", kTypeBcd, kSubtypeNone, 0, 4},         {"Cents", kTypeBcd, kSubtypeNone, 0, 2},
    {"Raw", kTypeBytes, kSubtypeNone, 3, 0},          {"Clock", kTypeTime, kSubtypeNone, 0, 0},
    {"Stamp", kTypeTimestamp, kSubtypeNone, 0, 0},    {"Unsigned", kTypeWord, kSubtypeNone, 0, 0},
    {"Varying", kTypeVarBytes, kSubtypeNone, 7, 0},   {"Big", kTypeLargeInt, kSubtypeNone, 0, 0},
    {"価格", kTypeInteger, kSubtypeNone, 0, 0},
};

std::vector<TFieldDescriptor> LaidOutFields() {
  std::vector<TFieldDescriptor> fields;
  for (const TDefinition& definition : kDefinitions) {
    // fields.size() is read before the push, so numbers run from 1 in table order: Name is 1 and
    // 価格, the 23rd entry, is 23.
    fields.push_back({.number = static_cast<std::uint16_t>(fields.size() + 1),
                      .name = platform::Utf8ToCp932(definition.utf8Name),
                      .type = definition.type,
                      .subtype = definition.subtype,
                      .declaredSize = definition.declaredSize,
                      .scale = definition.scale});
  }
  // LayoutRecord gets the complete list, after every field has been pushed.
  LayoutRecord(fields);
  return fields;
}

}  // namespace

std::span<const TFieldDescriptor> EveryTypeFields() {
  // A function-local static is built on the first call only, even when several threads make that
  // call. Later calls return a span over the same vector.
  static const std::vector<TFieldDescriptor> fields = LaidOutFields();
  return fields;
}

const TFieldDescriptor& FieldNamed(std::string_view name) {
  // The stored names are cp932, so the UTF-8 argument is converted first; the UTF-8 bytes of 価格
  // would not match.
  const TFieldDescriptor* field = FindFieldByName(EveryTypeFields(), platform::Utf8ToCp932(name));
  // An unknown name throws std::invalid_argument naming the UTF-8 text rather than returning a
  // null reference.
  if (field == nullptr) throw std::invalid_argument("no test field " + std::string(name));
  return *field;
}

}  // namespace kura::tool::text_test
