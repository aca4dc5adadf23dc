#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kura_db_data_set.h"
#include "components/kura_index_defs.h"
#include "components/kura_master_link.h"

namespace kura {

// The settings a new table is created with beside its fields and indexes.
struct TKuraTableSettings {
  std::uint32_t localeId = 0;
  std::uint16_t userMajorVersion = 1;
  std::uint16_t userMinorVersion = 0;
  std::string description;
  bool encrypted = false;
  std::string password;
  std::uint32_t indexPageSize = 4096;
  std::uint32_t blobBlockSize = 512;
};

// The table component: a dataset over one table of its database, in the order of its
// primary index or the index named by IndexName / IndexFieldNames, and the maintenance of
// the table itself (empty, create, delete, rename). Properties that shape the cursor
// change only while the table is inactive.
class TKuraTable : public TKuraDBDataSet {
 public:
  TKuraTable() = default;
  ~TKuraTable() override;

  const std::string& TableName() const noexcept { return tableName_; }
  // "\" becomes "/"; a name that looks like a path gives its directory to DatabaseName and
  // its file name to TableName.
  void SetTableName(std::string_view name);
  const std::string& IndexName() const noexcept { return indexFieldNames_ ? noIndex_ : index_; }
  // Setting one of the two clears the other. On an active table the cursor changes to the
  // index at once (the index definition FindIndexForFields gives, for field names) and
  // stays on its record.
  void SetIndexName(std::string_view name);
  const std::string& IndexFieldNames() const noexcept { return indexFieldNames_ ? index_ : noIndex_; }
  void SetIndexFieldNames(std::string_view fieldNames);
  bool Exclusive() const noexcept { return exclusive_; }
  void SetExclusive(bool exclusive);
  // Also set when the table's files could only be opened for reading.
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly);

  TKuraIndexDefs& IndexDefs() noexcept { return indexDefs_; }

  // The table is there: true while active, false without a name; otherwise the directory
  // is asked (the database opened for the duration).
  bool Exists();
  // Deletes every record. Inactive: through a cursor of its own opened exclusively (the
  // database opened for the duration), which fails while others use the table; active:
  // through the table's own cursor, which must hold it exclusively.
  void EmptyTable();
  // Creates the table from FieldDefs (else from the persistent fields) and IndexDefs (the
  // primary one first; a second raises "Only one primary index allowed per table").
  void CreateTable(const TKuraTableSettings& settings = {});
  // Only while inactive.
  void DeleteTable();
  void RenameTable(std::string_view newName);

  // --- Search keys and ranges over the key fields of the active index (IndexFields)

  // Set-key state on the search key, emptied first (SetKey) or as last set (EditKey):
  // writes to key fields set it; a field outside the index raises "Field '%s' is not in
  // the current index". The key gives the key fields up to the last one written.
  void SetKey();
  void EditKey();
  // Goes to the first record whose leading key fields equal the search key and returns
  // true; otherwise stays and returns false. A key being set is kept first.
  bool GotoKey();
  // Goes to the first record whose key is at or after the search key (or the last record).
  void GotoNearest();
  // The values as the search key of the first key fields (with the errors of IndexFields), then
  // GotoKey / GotoNearest.
  bool FindKey(const std::vector<platform::TVariant>& values);
  void FindNearest(const std::vector<platform::TVariant>& values);

  // Set-key state on the start or end of the range to apply, emptied first (Set...) or
  // as last set (Edit...). A side whose key gives no field is open.
  void SetRangeStart();
  void SetRangeEnd();
  void EditRangeStart();
  void EditRangeEnd();
  // Limits the table to the records between the start and end keys and goes to the first
  // of them; returns false (and changes nothing) when the keys are those applied already.
  bool ApplyRange();
  // The values as the start and end keys of the first key fields, then ApplyRange.
  void SetRange(const std::vector<platform::TVariant>& startValues, const std::vector<platform::TVariant>& endValues);
  // Shows every record again and forgets the applied keys.
  void CancelRange();

  // --- Master-detail link

  // The master: while it is active, the table shows only the records whose first key
  // fields hold the master's values of MasterFields, following the master's active record,
  // and a new record starts with those values. A source whose dataset is this table or
  // leads back to it through masters raises "Circular data links are not allowed".
  platform::TDataSource* MasterSource() const noexcept { return masterLink_.DataSource(); }
  void SetMasterSource(platform::TDataSource* source);
  // Field names of the master separated by ";", one per leading key field of the index.
  const std::string& MasterFields() const noexcept { return masterFields_; }
  void SetMasterFields(std::string_view fieldNames);

 protected:
  TDataSetCursor CreateCursor() override;
  bool GetCanModify() const override { return !readOnly_; }
  void AfterCursorOpen() override { LinkToMaster(); }
  void InternalInsert() override;

 private:
  void RequireInactive() const;
  void RequireTableName() const;
  // The index definitions of the open cursor's table.
  void LoadIndexDefs(TDataCursor& cursor);
  // The index to select: IndexName, or the definition found for IndexFieldNames.
  std::string IndexToSelect() const;
  void ChangeIndex(std::string_view text, bool fieldNames);
  // The range start and end keys become the cursor's range.
  void SetCursorRange();
  // The master's record moved: the range follows it and the table goes to its first record.
  void MasterChanged();
  // The cursor's range from the master's values; no range while the master is inactive.
  void LinkToMaster();
  bool MasterLinked() const noexcept { return MasterSource() != nullptr && !masterFields_.empty(); }
  // Goes to the search key, or only to an equal one.
  bool GotoLookupKey(bool nearest);
  // The field descriptors of a new table: from FieldDefs, else the persistent fields,
  // laid out so that index keys can be sized.
  std::vector<TFieldDescriptor> NewTableFields();

  std::string tableName_;
  // IndexName or IndexFieldNames, as `indexFieldNames_` says.
  std::string index_;
  bool indexFieldNames_ = false;
  std::string noIndex_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  TKuraIndexDefs indexDefs_;
  std::string masterFields_;
  TMasterDataLink masterLink_{[this] { MasterChanged(); }};
};

}  // namespace kura
