#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/index/index_tree.h"
#include "engine/storage/keys/field_value.h"
#include "engine/storage/keys/field_values.h"
#include "engine/storage/keys/key_layout.h"
#include "engine/storage/tables/data_table.h"

namespace kura {

// The fields of the table's record images, as cursors and their indexes read them.
TRecordFields RecordFieldsOf(const TDataTable& table);

// One index of an open table as cursors use it: its descriptor (as it stood when the
// object was made), the key layout built from it and the B+tree with that layout's key
// comparison. The tree refers to the layout, so the object never moves.
class TTableIndex {
 public:
  // `fields` are the table's fields as the cursor reads them; both must outlive the object.
  TTableIndex(TDataTable& table, const TRecordFields& fields, std::uint8_t slot);
  TTableIndex(const TTableIndex&) = delete;
  TTableIndex& operator=(const TTableIndex&) = delete;

  std::uint8_t Slot() const noexcept { return slot_; }
  const TIndexDescriptor& Descriptor() const noexcept { return descriptor_; }
  const TKeyLayout& Layout() const noexcept { return layout_; }
  TIndexTree& Tree() noexcept { return tree_; }
  std::size_t KeySize() const noexcept { return layout_.KeySize(); }
  std::size_t KeyFieldCount() const noexcept { return layout_.KeyFields().size(); }

  // The key of a record image (suffix included).
  std::vector<std::uint8_t> KeyOf(std::span<const std::uint8_t> record) const;
  // Compares the first `length` bytes of two keys (-1, 0, 1).
  int Compare(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t length) const;
  // The bytes the first `fieldCount` key fields take (0: every key field; the RecordID
  // suffix of a non-unique index is no field).
  std::size_t MatchLength(std::size_t fieldCount) const;

  // A key to search for: the first values.size() key fields take the values (as SetField
  // stores them: RecordID as an integer), everything after them the lowest possible bytes,
  // so that the key sorts before every key that begins with those values. More values than
  // key fields is a caller error (std::invalid_argument).
  std::vector<std::uint8_t> SearchKey(std::span<const TFieldValue> values) const;

 private:
  const TRecordFields& fields_;
  std::uint8_t slot_;
  TIndexDescriptor descriptor_;
  TKeyLayout layout_;
  TIndexTree tree_;
};

}  // namespace kura
