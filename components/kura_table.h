#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kura_db_data_set.h"
#include "components/kura_index_defs.h"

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

  // Limits the table to the records whose first key fields of the active index lie
  // between the start and end values (a side without values is open) and goes to the
  // first of them; CancelRange shows every record again.
  void SetRange(const std::vector<platform::TVariant>& startValues, const std::vector<platform::TVariant>& endValues);
  void CancelRange();

 protected:
  std::unique_ptr<TDataCursor> CreateCursor() override;
  bool GetCanModify() const override { return !readOnly_; }

 private:
  void RequireInactive() const;
  void RequireTableName() const;
  // The index definitions of the open cursor's table.
  void LoadIndexDefs(TDataCursor& cursor);
  // The index to select: IndexName, or the definition found for IndexFieldNames.
  std::string IndexToSelect() const;
  void ChangeIndex(std::string_view text, bool fieldNames);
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
};

}  // namespace kura
