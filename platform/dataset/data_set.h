#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dataset/field.h"
#include "platform/dataset/field_def.h"
#include "platform/dataset/variant.h"

namespace kura::platform {

class TDataSource;

enum class TDataSetState : std::uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
};

// What a dataset tells its data sources and links.
enum class TDataEvent : std::uint8_t {
  deFieldChange,    // a field of the active record changed (info: the field)
  deRecordChange,   // the active record was replaced (edit began or ended)
  deDataSetChange,  // the records held were read again
  deDataSetScroll,  // the active record moved (info: how far the held records moved)
  deLayoutChange,   // the fields changed
  deUpdateState,    // the state changed
};

enum class TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum class TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
// How a record buffer relates to the cursor: a record of it, or a new one.
enum class TBookmarkFlag : std::uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

using TBookmark = std::vector<std::uint8_t>;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

// The dataset framework's dataset: a state machine (inactive, browse, edit, insert and the
// internal states) over a ring of record buffers that holds the records a display shows
// around the active one, field objects that read and write the active record, data
// sources and links that are told of every change, and the events around each operation.
//
// A dataset implementation supplies the abstract operations below (opening a cursor,
// reading a record into a buffer, posting, deleting, bookmarks, field data). The framework
// keeps the buffers consistent with the implementation's cursor: after a change it reads
// the records again around the cursor's record (Resync).
//
// A derived dataset must close itself in its own destructor (the framework's destructor
// can no longer reach the derived operations).
class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // --- Opening and closing

  bool Active() const noexcept { return state_ != TDataSetState::dsInactive; }
  // Open: the implementation opens its cursor, the fields are made or bound, and the
  // dataset goes to its first record in browse state; any failure closes it again.
  // Close: a pending edit or insert is cancelled first.
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const noexcept { return state_; }

  // --- Fields

  TFieldDefs& FieldDefs() noexcept { return *fieldDefs_; }
  std::size_t FieldCount() const noexcept { return fields_.size(); }
  TField& Fields(std::size_t index) const { return *fields_.at(index); }
  // The field of that name (any case), or null.
  TField* FindField(std::string_view name) const noexcept;
  // The same; raises "項目 '%s' が見つかりません" when there is none.
  TField& FieldByName(std::string_view name) const;
  // A persistent field: kept across opens and bound at open to the definition of its name.
  // Only while inactive.
  TField& AddField(std::unique_ptr<TField> field);
  // The fields were made from the definitions at open (no persistent fields).
  bool DefaultFields() const noexcept { return defaultFields_; }

  // --- Navigation (in browse state; a pending edit or insert is posted first)

  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to `distance` records (backwards when negative); returns how far it moved.
  std::int32_t MoveBy(std::int32_t distance);
  bool Bof() const noexcept { return bof_; }
  bool Eof() const noexcept { return eof_; }
  bool IsEmpty() const noexcept { return recordCount_ == 0; }
  std::int32_t RecordCount();
  // The 1-based position of the active record; -1 when unknown.
  std::int32_t RecNo();
  void SetRecNo(std::int32_t number);
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  // Reads the records again from the implementation's cursor.
  void Refresh();

  // --- Changes

  // Edit: locks or re-reads the active record (an empty dataset appends instead).
  void Edit();
  // A new record before the active one / after the last one, in insert state.
  void Insert();
  void Append();
  // Writes the edited or new record, or keeps the search key being set; outside edit,
  // insert and set-key raises "Dataset not in edit or insert mode". A failed post keeps
  // the state.
  void Post();
  // Drops the edit, the new record or the search key being set; nothing happens in browse
  // state.
  void Cancel();
  void Delete();
  // Posts a pending edit or insert (cancels it when nothing was changed) and keeps a
  // search key being set.
  void CheckBrowseMode();
  bool Modified() const noexcept { return modified_; }
  bool CanModify() const { return Active() && GetCanModify(); }

  // --- Events

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;

 protected:
  // --- What an implementation supplies

  // Bytes of each record buffer.
  virtual std::size_t RecordBufferSize() const = 0;
  // Opens the cursor and fills FieldDefs; closes it again on failure.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // Reads the cursor's current, next or prior record into `buffer` and leaves the cursor
  // on it. With `doCheck` an error is raised instead of answered with grError.
  virtual TGetResult GetRecord(std::span<std::uint8_t> buffer, TGetMode mode, bool doCheck) = 0;
  // The cursor before the first record / after the last.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // Makes the cursor's current record the one `buffer` holds.
  virtual void InternalSetToRecord(std::span<const std::uint8_t> buffer) = 0;
  // A new record's initial values in `buffer`.
  virtual void InternalInitRecord(std::span<std::uint8_t> buffer) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Writes the active buffer; the cursor is left on the written record.
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  // Set-key state ends: `keep` says whether the key written meanwhile stays (Post) or the
  // key as it was before comes back (Cancel).
  virtual void InternalEndKeyEdit(bool /*keep*/) {}
  // Deletes the cursor's record; the cursor is left on a neighbour.
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() = 0;
  virtual TBookmark GetBookmarkData(std::span<const std::uint8_t> buffer) const = 0;
  virtual TBookmarkFlag GetBookmarkFlag(std::span<const std::uint8_t> buffer) const = 0;
  virtual void SetBookmarkFlag(std::span<std::uint8_t> buffer, TBookmarkFlag flag) = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  // The value of `field` in the record the state works on (null when none).
  virtual TVariant GetFieldData(const TField& field) = 0;
  // Stores `value` (already in the field's kind, or null) into that record.
  virtual void SetFieldData(TField& field, const TVariant& value) = 0;
  virtual std::int32_t GetRecordCount() = 0;
  virtual std::int32_t GetRecNo() { return -1; }
  virtual void SetRecNoTo(std::int32_t /*number*/) {}
  virtual bool GetCanModify() const { return true; }

  // --- What the framework offers implementations

  // The buffer of the active record; empty when the dataset holds no record.
  std::span<std::uint8_t> ActiveBuffer() noexcept;
  // Set-key state, after posting a pending edit or insert: field writes go to the key the
  // implementation's GetFieldData and SetFieldData pick until Post or Cancel.
  void BeginKeyEdit();
  // Switches to an internal state (filter, set-key, ...) and back; returns the old state.
  TDataSetState SetTempState(TDataSetState state) noexcept;
  void RestoreState(TDataSetState state) noexcept { state_ = state; }
  // An internal state for the length of a scope.
  class TTempState {
   public:
    TTempState(TDataSet& dataSet, TDataSetState state) noexcept
        : dataSet_(dataSet), previous_(dataSet.SetTempState(state)) {}
    ~TTempState() { dataSet_.RestoreState(previous_); }
    TTempState(const TTempState&) = delete;
    TTempState& operator=(const TTempState&) = delete;

   private:
    TDataSet& dataSet_;
    TDataSetState previous_;
  };
  // Marks the record modified and tells the data sources that `field` changed.
  void NotifyFieldChange(TField& field);
  void DataEvent(TDataEvent event, std::intptr_t info = 0);
  // Reads the held records again around the cursor's record.
  void Resync();
  // New buffers of RecordBufferSize() (after the implementation's record shape changed),
  // read again around the cursor's record (put there with UpdateCursorPos before the
  // shape changed).
  void ReallocateBuffers();
  // The cursor on the active record before an operation that works on it.
  void UpdateCursorPos();
  void CheckActive() const;
  // Field objects from the definitions (default fields) or the persistent fields bound to
  // them; called by InternalOpen once FieldDefs are known.
  void CreateFieldsFromDefs();
  // A definition collection of the implementation's own class.
  void ReplaceFieldDefs(std::unique_ptr<TFieldDefs> fieldDefs) { fieldDefs_ = std::move(fieldDefs); }

 private:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;

  void OpenCursor();
  // The framework's part first, so the dataset is closed even when the implementation fails.
  void CloseCursor();
  void SetState(TDataSetState state);
  void Notify(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  void CheckCanModify() const;
  void ClearBuffers() noexcept;
  // One more record after the last held / before the first held; false at the end.
  bool GetNextRecord();
  bool GetPriorRecord();
  void GetNextRecords();
  void GetPriorRecords();
  // A new record in the active place, in insert state.
  void BeginInsertAppend(bool append);
  void EndKeyEdit(bool keep);
  // The largest buffer count of the links; the ring is resized and read again.
  void UpdateBufferCount();
  void AddDataSource(TDataSource& source);
  void RemoveDataSource(TDataSource& source) noexcept;

  TDataSetState state_ = TDataSetState::dsInactive;
  std::unique_ptr<TFieldDefs> fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool defaultFields_ = false;

  // The ring: `recordCount_` held records in buffer order, plus one spare buffer.
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::size_t bufferCount_ = 1;
  std::int32_t recordCount_ = 0;
  std::int32_t activeRecord_ = 0;
  // The buffer whose record the cursor is on; -1 when unknown.
  std::int32_t currentRecord_ = -1;
  // How far the held records moved within the ring during the current operation.
  std::int32_t ringShift_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;

  std::vector<TDataSource*> dataSources_;
};

}  // namespace kura::platform
