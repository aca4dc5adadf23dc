#pragma once

#include <string_view>

// Messages of the database errors the dataset framework raises for its own misuse. "%s"
// takes the name concerned.
namespace kura::platform {

// A field name that the dataset or its definitions lack.
inline constexpr std::string_view kMsgFieldNotFound = "項目 '%s' が見つかりません";
// A field definition whose size does not suit its type.
inline constexpr std::string_view kMsgInvalidFieldSize = "項目の大きさが不正です";
// An index definition added under a name already present.
inline constexpr std::string_view kMsgDuplicateIndexName = "インデックス名 '%s' が重複しています";
// No index definition begins with the fields asked for.
inline constexpr std::string_view kMsgNoIndexForFields = "項目 '%s' のインデックスを持っていません";
// Record operations on a closed dataset.
inline constexpr std::string_view kMsgDataSetClosed = "Cannot perform this operation on a closed dataset";
// Opening-time changes (field list, buffer shape) on an open dataset.
inline constexpr std::string_view kMsgDataSetOpen = "Cannot perform this operation on an open dataset";
// Post outside edit and insert.
inline constexpr std::string_view kMsgNotEditing = "Dataset not in edit or insert mode";
// Edit, insert, append or delete on a dataset that cannot be changed.
inline constexpr std::string_view kMsgDataSetReadOnly = "Cannot modify a read-only dataset";
// Delete without a record.
inline constexpr std::string_view kMsgDataSetEmpty = "Cannot perform this operation on an empty dataset";
// A text that the field's type cannot take.
inline constexpr std::string_view kMsgInvalidValue = "'%s' is not a valid value for the field";
// A value of a kind the field's type cannot take (a date for an integer field, ...).
inline constexpr std::string_view kMsgFieldTypeMismatch = "Type mismatch for field '%s'";
// A persistent field whose class does not suit the type of its definition.
inline constexpr std::string_view kMsgFieldKindMismatch = "Field '%s' does not suit the type of its definition";
// A field that is no longer part of an open dataset.
inline constexpr std::string_view kMsgFieldUnbound = "Field '%s' has no dataset";

}  // namespace kura::platform
