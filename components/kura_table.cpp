/*
 * Implements the table component's name and open-mode properties, the opening of its cursor on the
 * selected index, index switching on an open table, and table maintenance through cursors on the
 * database's directory. Each maintenance call holds a TDatabaseUse for its duration, so the
 * database is connected only while the call runs. The index definitions are reloaded from the
 * table's index file each time a cursor opens. CreateTable reads the same definitions to build its
 * primary and secondary index descriptors.
 */
#include "components/kura_table.h"

#include <stdexcept>

#include "components/component_names.h"
#include "components/field_value_conversion.h"
#include "components/kura_database.h"
#include "engine/common/component_error_texts.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/table_definition.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"

namespace kura {

TKuraTable::~TKuraTable() {
  try {
    Close();
  } catch (const std::exception&) {
    // The cursor and the database use end whatever the close reported.
  }
}

void TKuraTable::RequireInactive() const {
  if (Active()) platform::RaiseDatabaseError(platform::kMsgDataSetOpen);
}

void TKuraTable::RequireTableName() const {
  if (tableName_.empty()) platform::RaiseDatabaseError(kMsgMissingTableName);
}

void TKuraTable::SetTableName(std::string_view name) {
  // The name gets forward slashes before the comparison, so a name that differs only in "\" versus
  // "/" changes nothing, even on an active table.
  const std::string newName = WithSlashes(name);
  if (newName == tableName_) return;
  RequireInactive();
  // A path-like name splits: its directory becomes DatabaseName and its file name becomes
  // TableName.
  if (LooksLikePath(newName)) {
    TTablePath path = SplitTablePath(newName);
    SetDatabaseName(path.directory);
    tableName_ = std::move(path.tableName);
  } else {
    tableName_ = newName;
  }
  // The index and field definitions described the old table, so they are dropped.
  indexDefs_.Clear();
  KuraFieldDefs().Clear();
}

void TKuraTable::SetExclusive(bool exclusive) {
  if (exclusive == exclusive_) return;
  RequireInactive();
  exclusive_ = exclusive;
}

void TKuraTable::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  RequireInactive();
  readOnly_ = readOnly;
}

// --- Opening and indexes

TDataSetCursor TKuraTable::CreateCursor() {
  RequireTableName();
  auto cursor = std::make_unique<TDataCursor>(Database().Directory());
  cursor->OpenCursor(tableName_, TCursorOpenMode{.exclusive = exclusive_, .readOnly = readOnly_});
  // The cursor may open read-only even when writing was asked for; readOnly_ follows it, so
  // GetCanModify refuses edits, and the flag stays set after closing.
  if (cursor->ReadOnly()) readOnly_ = true;
  // The definitions must be loaded before the index is selected, because IndexToSelect looks up
  // field names in them.
  LoadIndexDefs(*cursor);
  // An empty index_ leaves the cursor on the order it opened with.
  if (!index_.empty()) cursor->SetIndexByName(IndexToSelect());
  return cursor;
}

void TKuraTable::LoadIndexDefs(TDataCursor& cursor) {
  indexDefs_.Clear();
  const TIndexFile& file = cursor.Table().IndexFile();
  // The loop is inclusive: with two secondary indexes it reads slots 0, 1 and 2, one slot more
  // than the secondary count.
  for (std::uint8_t slot = 0; slot <= file.SecondaryIndexCount(); ++slot) {
    AddIndexDefFromDescriptor(indexDefs_, file.Descriptor(slot), slot, cursor.Fields().Fields());
  }
}

std::string TKuraTable::IndexToSelect() const {
  // For field names, the matching definition supplies the index name; otherwise index_ already is
  // an index name, or is empty.
  if (indexFieldNames_ && !index_.empty()) return indexDefs_.FindIndexForFields(index_).Name();
  return index_;
}

void TKuraTable::SetIndexName(std::string_view name) { ChangeIndex(name, false); }

void TKuraTable::SetIndexFieldNames(std::string_view fieldNames) { ChangeIndex(fieldNames, true); }

void TKuraTable::ChangeIndex(std::string_view text, bool fieldNames) {
  // Both the text and its kind must match for a no-op, so the same text given as field names
  // instead of an index name is still a change.
  if (text == index_ && fieldNames == indexFieldNames_) return;
  // While inactive the values are only stored; CreateCursor applies them on open.
  if (!Active()) {
    index_ = text;
    indexFieldNames_ = fieldNames;
    return;
  }
  CheckBrowseMode();
  // The cursor is placed on the current record first, so the table stays on that record after the
  // switch.
  UpdateCursorPos();
  // The new values are set before the selection because IndexToSelect reads them; if anything
  // throws, they are restored so that the properties keep matching the cursor's index.
  std::string previous = std::exchange(index_, std::string(text));
  const bool previousFieldNames = std::exchange(indexFieldNames_, fieldNames);
  std::string selected;
  try {
    selected = IndexToSelect();
    // The range was made of keys of the old index, so it is cancelled before switching.
    Cursor().CancelRange();
    Cursor().SetIndexByName(selected);
  } catch (...) {
    index_ = std::move(previous);
    indexFieldNames_ = previousFieldNames;
    throw;
  }
  // Bookmarks and key buffers depend on the index keys, so both are refreshed after the switch.
  BookmarkSizeChanged();
  ClearKeyBuffers();
}

// --- Maintenance

bool TKuraTable::Exists() {
  if (Active()) return true;
  if (tableName_.empty()) return false;
  // The use keeps the database connected only for the directory query.
  const TDatabaseUse use(*this, kUseMaintenance);
  return Database().Directory().TableExists(tableName_);
}

void TKuraTable::EmptyTable() {
  const TDatabaseUse use(*this, kUseMaintenance);
  if (Active()) {
    CheckBrowseMode();
    Cursor().EmptyTable();
    // Resync refreshes the record buffers after the cursor emptied the table under them.
    Resync();
    return;
  }
  RequireTableName();
  TDataCursor cursor(Database().Directory());
  // The open is exclusive, so it fails while others use the table.
  cursor.OpenCursor(tableName_, TCursorOpenMode{.exclusive = true});
  cursor.EmptyTable();
  cursor.CloseCursor();
}

std::vector<TFieldDescriptor> TKuraTable::NewTableFields() {
  std::vector<TFieldDescriptor> fields;
  const TKuraFieldDefs& defs = KuraFieldDefs();
  if (defs.Count() > 0) {
    for (std::size_t i = 0; i < defs.Count(); ++i) {
      // Field numbers start at 1: the first definition gets number 1.
      fields.push_back(FieldDescriptorOf(defs[i], static_cast<std::uint16_t>(i + 1)));
    }
  } else {
    for (std::size_t i = 0; i < FieldCount(); ++i) {
      const platform::TField& field = Fields(i);
      TKuraFieldDef def;
      def.SetName(field.FieldName());
      def.SetDataType(field.DataType());
      def.SetSize(field.Size());
      def.SetRequired(field.Required());
      fields.push_back(FieldDescriptorOf(def, static_cast<std::uint16_t>(i + 1)));
    }
  }
  // Fields are laid out before the index descriptors are built, because IndexDescriptorOf sizes
  // keys from parameters.fields.
  LayoutRecord(fields);
  return fields;
}

void TKuraTable::CreateTable(const TKuraTableSettings& settings) {
  RequireTableName();
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.localeID = settings.localeId;
  parameters.userMajorVersion = settings.userMajorVersion;
  parameters.userMinorVersion = settings.userMinorVersion;
  parameters.description = settings.description;
  parameters.encrypted = settings.encrypted;
  parameters.password = settings.password;
  parameters.indexPageSize = settings.indexPageSize;
  parameters.blobBlockSize = settings.blobBlockSize;
  parameters.fields = NewTableFields();
  for (std::size_t i = 0; i < indexDefs_.Count(); ++i) {
    const TKuraIndexDef& def = indexDefs_[i];
    TIndexDescriptor descriptor = IndexDescriptorOf(def, parameters.fields);
    // An index without ixPrimary is secondary; a second primary raises before any file is created.
    if ((def.Options() & platform::ixPrimary) == 0) {
      definition.secondaryIndexes.push_back(std::move(descriptor));
    } else if (definition.primaryIndex) {
      platform::RaiseDatabaseError(kMsgOnePrimaryIndex);
    } else {
      definition.primaryIndex = std::move(descriptor);
    }
  }
  parameters.secondaryIndexCount = definition.secondaryIndexes.size();
  // The database use starts only after the definition is complete, so a bad definition never
  // connects the database.
  const TDatabaseUse use(*this, kUseMaintenance);
  TDataCursor(Database().Directory()).CreateTable(tableName_, definition);
}

void TKuraTable::DeleteTable() {
  RequireInactive();
  RequireTableName();
  const TDatabaseUse use(*this, kUseMaintenance);
  TDataCursor(Database().Directory()).DeleteTable(tableName_);
}

void TKuraTable::RenameTable(std::string_view newName) {
  RequireInactive();
  RequireTableName();
  const TDatabaseUse use(*this, kUseMaintenance);
  // The directory renames first; tableName_ changes only if the rename succeeded.
  TDataCursor(Database().Directory()).RenameTable(tableName_, WithSlashes(newName));
  tableName_ = WithSlashes(newName);
}

}  // namespace kura
