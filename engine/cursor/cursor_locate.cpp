// Locate: through an index that begins with the fields looked for, else by a scan of the
// cursor's order.
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/field_match.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

bool IsSystemField(std::uint16_t number) { return number == kRecordIDFieldNumber || number == kRecordHashFieldNumber; }

// The values as the fields would store them (cut, in the field's character case, numbers
// range-checked), so that they compare with stored values; system fields as given.
std::vector<TFieldValue> StoredForms(const TRecordFields& fields, std::span<const std::uint16_t> numbers,
                                     std::span<const TFieldValue> values) {
  std::vector<std::uint8_t> scratch(fields.InMemoryRecordSize(), 0);
  std::vector<TFieldValue> stored;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (IsSystemField(numbers[i])) {
      stored.push_back(values[i]);
      continue;
    }
    fields.SetField(numbers[i], scratch, values[i]);
    stored.push_back(fields.GetField(numbers[i], scratch));
  }
  return stored;
}

bool IsTextField(const TRecordFields& fields, std::uint16_t number) {
  return !IsSystemField(number) && fields.Field(number).type == kTypeString;
}

// The first index, primary first, whose leading key fields are the fields in order and whose
// case rule is the one asked for when texts are compared. A prefix search needs its text
// last and ascending, and every field before it compared whole.
std::optional<std::uint8_t> IndexForLocate(const TIndexFile& file, const TRecordFields& fields,
                                           std::span<const std::uint16_t> numbers, bool caseInsensitive,
                                           bool partial) {
  bool anyText = false;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (!IsTextField(fields, numbers[i])) continue;
    anyText = true;
    if (partial && i + 1 < numbers.size()) return std::nullopt;
  }
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= file.SecondaryIndexCount(); ++slot) {
    const TIndexDescriptor& descriptor = file.Descriptor(slot);
    const std::span<const std::int16_t> keyFields = descriptor.KeyFieldNumbers();
    if (keyFields.size() < numbers.size()) continue;
    bool leads = true;
    for (std::size_t i = 0; i < numbers.size() && leads; ++i) {
      leads = keyFields[i] == static_cast<std::int16_t>(numbers[i]);
    }
    if (!leads || (anyText && descriptor.caseInsensitive != caseInsensitive)) continue;
    if (partial && descriptor.fieldDescending[numbers.size() - 1]) continue;
    return slot;
  }
  return std::nullopt;
}

}  // namespace

bool TDataCursor::Locate(std::span<const std::uint16_t> fieldNumbers, std::span<const TFieldValue> values,
                         bool caseInsensitive, bool partial) {
  RequireOpen();
  if (fieldNumbers.empty() || fieldNumbers.size() != values.size()) {
    throw std::invalid_argument("Locate takes one value per field");
  }
  const std::vector<TFieldValue> wanted = StoredForms(*fields_, fieldNumbers, values);
  const TRecordTest matches = [&](std::span<const std::uint8_t> record) {
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
      if (!FieldValueMatches(fields_->GetField(fieldNumbers[i], record), wanted[i], fields_->LocaleId(),
                             caseInsensitive, partial)) {
        return false;
      }
    }
    return true;
  };
  const std::optional<std::uint8_t> slot =
      IndexForLocate(table_->IndexFile(), *fields_, fieldNumbers, caseInsensitive, partial);
  return Run([&] { return slot ? LocateThroughIndex(*slot, wanted, matches, partial) : LocateByScan(matches); });
}

bool TDataCursor::LocateThroughIndex(std::uint8_t slot, std::span<const TFieldValue> values,
                                     const TRecordTest& matches, bool partial) {
  std::unique_ptr<TTableIndex> other;
  if (indexOrder_ == nullptr || indexOrder_->Index().Slot() != slot) {
    other = std::make_unique<TTableIndex>(*table_, *fields_, slot);
  }
  TTableIndex& index = other ? *other : indexOrder_->Index();
  const std::vector<std::uint8_t> key = index.SearchKey(values);
  // The fields whose keys must be equal; a prefix text is the last field.
  const std::size_t wholeFields = partial ? values.size() - 1 : values.size();
  TIndexTree& tree = index.Tree();
  for (TIndexPosition entry = tree.Seek(key).position; entry.Valid(); entry = tree.Next(entry)) {
    if (wholeFields > 0 && index.Compare(tree.KeyAt(entry), key, index.MatchLength(wholeFields)) != 0) break;
    const std::vector<std::uint8_t> record = ReadSlot(entry.recordNumber, {});
    if (!Passes(record)) continue;
    if (matches(record)) {
      if (PlaceOn(entry.recordNumber, record)) return true;
    } else if (partial) {
      // Past the keys that begin with the prefix.
      break;
    }
  }
  return false;
}

bool TDataCursor::LocateByScan(const TRecordTest& matches) {
  for (TOrderPosition position = Order().First(); position.Valid(); position = Order().Step(position, true)) {
    const std::vector<std::uint8_t> record = ReadRecord(position, true);
    if (!Passes(record)) {
      Order().Forget(position);
    } else if (matches(record) && TakeRecord(position, true)) {
      return true;
    }
  }
  return false;
}

bool TDataCursor::PlaceOn(std::uint32_t record, std::span<const std::uint8_t> image) {
  const TOrderSeek seek = Order().Find(Order().BookmarkOf(image, record));
  return seek.exact && seek.position.record == record && TakeRecord(seek.position, true);
}

}  // namespace kura
