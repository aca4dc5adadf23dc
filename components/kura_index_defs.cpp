/*
 * Converts between the engine's index descriptors and the component's index definitions. Going one
 * way, key field numbers are turned into a ";"-separated list of field names, with the descending
 * ones listed again on their own. Going the other way, the names are looked up in the table's
 * fields to give numbers again. Index options map to the descriptor's flags in both directions,
 * and the compression is carried as it is.
 */
#include "components/kura_index_defs.h"

#include <string>
#include <vector>

#include "engine/common/cp932_cut.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

// The name of the table field with that number, or an empty string when there is none.
std::string KeyFieldName(std::int16_t number, std::span<const TFieldDescriptor> tableFields) {
  const TFieldDescriptor* field = FindFieldByNumber(tableFields, static_cast<std::uint16_t>(number));
  return field != nullptr ? field->name : std::string();
}

// Names are joined with ";", with no separator before the first.
void AppendName(std::string& list, std::string_view name) {
  if (!list.empty()) list += ';';
  list += name;
}

}  // namespace

TKuraIndexDef& TKuraIndexDefs::Add(std::string_view name, std::string_view fields, std::uint8_t options,
                                   TIndexCompression compression, std::string_view descFields) {
  // The base class creates each item through NewIndexDef, which gives a TKuraIndexDef, so the cast
  // holds.
  auto& def = static_cast<TKuraIndexDef&>(platform::TIndexDefs::Add(name, fields, options, descFields));
  def.SetCompression(compression);
  return def;
}

TKuraIndexDef& AddIndexDefFromDescriptor(TKuraIndexDefs& defs, const TIndexDescriptor& index, std::uint8_t slot,
                                         std::span<const TFieldDescriptor> tableFields) {
  std::string fields;
  std::string descFields;
  const std::span<const std::int16_t> numbers = index.KeyFieldNumbers();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::string name = KeyFieldName(numbers[i], tableFields);
    AppendName(fields, name);
    // E.g. keys Name and Age with only Age descending give fields "Name;Age" and descFields "Age".
    if (index.fieldDescending[i]) AppendName(descFields, name);
  }
  std::uint8_t options = 0;
  // Only the index in the primary slot gets ixPrimary.
  if (slot == kPrimaryIndexSlot) options |= platform::ixPrimary;
  if (index.unique) options |= platform::ixUnique;
  if (index.caseInsensitive) options |= platform::ixCaseInsensitive;
  if (index.descending) options |= platform::ixDescending;
  return defs.Add(index.name, fields, options, index.Compression(), descFields);
}

TIndexDescriptor IndexDescriptorOf(const TKuraIndexDef& def, std::span<const TFieldDescriptor> tableFields) {
  const std::vector<std::string> descending = platform::SplitFieldNames(def.DescFields());
  std::vector<TIndexField> keyFields;
  for (const std::string& name : platform::SplitFieldNames(def.Fields())) {
    const TFieldDescriptor* field = FindFieldByName(tableFields, name);
    // A name the table lacks gives field number 0.
    TIndexField key{.number = field != nullptr ? static_cast<std::int16_t>(field->number) : std::int16_t{0}};
    // A key field is descending when any name in DescFields matches it, case ignored.
    for (const std::string& down : descending) key.descending |= SameNameIgnoringCase(down, name);
    keyFields.push_back(key);
  }
  const std::uint8_t options = def.Options();
  TIndexDescriptor index = MakeIndexDescriptor(
      CutCp932(def.Name(), kMaxIndexNameLength), keyFields, (options & platform::ixUnique) != 0,
      (options & platform::ixCaseInsensitive) != 0, def.Compression(), tableFields);
  index.noCounts = SameNameIgnoringCase(def.Name(), kTextIndexName);
  return index;
}

}  // namespace kura
