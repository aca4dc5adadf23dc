/*
 * Builds what cursors need to use a table's indexes. RecordFieldsOf wraps the table's fields with
 * its header's record size and locale. TTableIndex copies one slot's descriptor, builds a key
 * layout from it and opens that slot's tree with the layout's comparison. Keys, comparisons and
 * search keys all go through the one layout, so the keys built here sort the way the tree stores
 * them.
 */
#include "engine/cursor/table_index.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "engine/storage/formats/record_layout.h"
#include "engine/storage/keys/key_builder.h"
#include "engine/storage/keys/key_compare.h"
#include "engine/storage/tables/data_directory.h"

namespace kura {
namespace {

// Writes a search value into a scratch record image: RecordID and RecordHash go straight
// into the record prefix, since SetField never sets them.
void StoreSearchValue(const TRecordFields& fields, std::int16_t keyField, std::span<std::uint8_t> record,
                      const TFieldValue& value) {
  if (keyField == kRecordIDKeyField) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr) throw std::invalid_argument("a RecordID search value must be an integer");
    // The 64-bit search value is narrowed to the 32-bit RecordID.
    SetRecordID(record, static_cast<std::int32_t>(*number));
  } else if (keyField == kRecordHashKeyField) {
    const auto* bytes = std::get_if<TBytes>(&value);
    if (bytes == nullptr) throw std::invalid_argument("a RecordHash search value must be bytes");
    TMd5Digest hash{};
    // At most the digest's size is copied; a shorter byte value leaves the rest of the hash zero.
    std::copy_n(bytes->begin(), std::min(bytes->size(), hash.size()), hash.begin());
    SetRecordHash(record, hash);
  } else {
    fields.SetField(static_cast<std::uint16_t>(keyField), record, value);
  }
}

}  // namespace

TRecordFields RecordFieldsOf(const TDataTable& table) {
  const TDataFileHeader& header = table.Header();
  return TRecordFields(table.Fields(), header.recordSize, header.localeID, table.Directory().Engine().Errors(),
                       table.TableName());
}

TTableIndex::TTableIndex(TDataTable& table, const TRecordFields& fields, std::uint8_t slot)
    : fields_(fields),
      slot_(slot),
      descriptor_(table.IndexFile().Descriptor(slot)),
      layout_(fields.Fields(), KeyDefinitionOf(descriptor_), fields.LocaleId(), table.Directory().Engine().Errors(),
              table.TableName()),
      tree_(table.IndexFile(), slot, KeyComparisonOf(layout_)) {}

std::vector<std::uint8_t> TTableIndex::KeyOf(std::span<const std::uint8_t> record) const {
  return BuildKey(layout_, record);
}

int TTableIndex::Compare(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                         std::size_t length) const {
  return CompareKeys(layout_, a, b, length);
}

std::size_t TTableIndex::MatchLength(std::size_t fieldCount) const {
  // With 0, the size of all the field parts, leaving out any RecordID suffix.
  return fieldCount == 0 ? layout_.FieldPartsSize() : layout_.PartialKeyLength(fieldCount);
}

std::vector<std::uint8_t> TTableIndex::SearchKey(std::span<const TFieldValue> values) const {
  const std::span<const TKeyField> keyFields = layout_.KeyFields();
  if (values.size() > keyFields.size()) throw std::invalid_argument("more search values than key fields");
  // The scratch record starts zeroed, so fields without a value stay zero; their key bytes are
  // overwritten by the low padding below.
  std::vector<std::uint8_t> record(fields_.InMemoryRecordSize(), 0);
  const std::span<const std::int16_t> numbers = descriptor_.KeyFieldNumbers();
  // Value i goes to the descriptor's i-th key field number, which may name RecordID or RecordHash
  // instead of a field.
  for (std::size_t i = 0; i < values.size(); ++i) StoreSearchValue(fields_, numbers[i], record, values[i]);
  std::vector<std::uint8_t> key = BuildKey(layout_, record);
  // The parts not given, and the RecordID suffix of a non-unique index, sort lowest.
  layout_.PadLowKey(key, layout_.PartialKeyLength(values.size()));
  return key;
}

}  // namespace kura
