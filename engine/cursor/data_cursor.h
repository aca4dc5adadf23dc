#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/common/records_bitmap.h"
#include "engine/common/component_data.h"
#include "engine/common/safe_object.h"
#include "engine/storage/tables/change_hooks.h"
#include "engine/cursor/change_undo.h"
#include "engine/cursor/cursor_filter.h"
#include "engine/cursor/cursor_order.h"
#include "engine/cursor/filter_table.h"
#include "engine/storage/tables/table_definition.h"
#include "engine/cursor/index_order.h"
#include "engine/cursor/table_index.h"
#include "engine/storage/blobs/open_blobs.h"
#include "engine/storage/keys/field_value.h"
#include "engine/storage/keys/field_values.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_table.h"
#include "engine/storage/tables/table_blobs.h"

namespace kura {

class TRecordConstraints;
class TRecordDefaults;
class TTableIndexes;

// How a cursor opens its table.
struct TCursorOpenMode {
  // The table is opened exclusively: no other user, no change detection.
  bool exclusive = false;
  bool readOnly = false;
  bool temporary = false;
  // The open-time header checks of the table's files.
  bool checkHeaders = false;
  // Physical order of the record slots instead of the primary index.
  bool naturalOrder = false;
};

struct TInsertOptions {
  // The cursor moves to the new record; otherwise it stays on its record.
  bool reposition = true;
  // The record's header bytes (free-chain link, hash) are written as given.
  bool keepHeader = false;
  // AutoInc fields keep what they hold, null included.
  bool keepAutoInc = false;
  // No unique index is searched first; a duplicate still fails the change (9729).
  bool skipUniqueCheck = false;
  bool computeHash = true;
};

struct TUpdateOptions {
  // In pessimistic locking, the edit's record lock ends with the update.
  bool unlock = true;
  bool skipUniqueCheck = false;
  // The cursor follows the record to its new place; otherwise it stays at the old place,
  // on the record that follows it there.
  bool reposition = true;
};

// Records read ahead: requests for more than one record, and the records they added.
struct TReadAheadStatistics {
  std::uint32_t batches = 0;
  std::uint32_t records = 0;
};

// One client's view of one open table: the active index (or natural order), the current
// position and record, and the record lock of an edit. Any number of cursors, in one
// process or many, may be open on a table; they keep their places while others change it:
// every operation first compares the table's change counters with those the cursor saw
// last and, when they moved, resynchronises (the same record if it is still there, else
// its nearest neighbour).
//
// Navigation returns result codes instead of raising: 0, 8705 (beginning of table), 8706
// (end of table), 8709 (no current record). Exactly one state holds after every
// positioning: on a record, at BOF, at EOF, or empty (BOF and EOF both).
//
// Record buffers passed in are record images of RecordSize() bytes. Used by one thread at
// a time; handed out as a handle (TSafeObject).
class TDataCursor : public TSafeObject, public TComponentData, private TDirectoryClient, private TFilterTable {
 public:
  // Active index slots besides 0 (primary) and 1..30 (secondary).
  static constexpr std::uint8_t kNaturalOrderSlot = 255;
  static constexpr std::uint8_t kNoIndexSlot = 128;

  explicit TDataCursor(TDataDirectory& directory);
  // Closes the cursor, ignoring failures.
  ~TDataCursor();
  TDataCursor(const TDataCursor&) = delete;
  TDataCursor& operator=(const TDataCursor&) = delete;

  // --- Opening and closing

  // Opens the table through the directory (sharing the session's open table), selects the
  // primary index or natural order and goes to the first record. Any error closes the
  // cursor again before it propagates. An open cursor is a caller error (std::logic_error).
  void OpenCursor(std::string_view tableName, const TCursorOpenMode& mode = {});
  // Creates the table and opens the cursor on it exclusively, as OpenCursor does; a
  // temporary table vanishes when the cursor closes.
  void CreateAndOpen(std::string_view tableName, const TTableDefinition& definition);
  // Releases the cursor's record lock and hands the table back to the directory. When the
  // directory fails to close the table, the error propagates and the cursor is closed.
  void CloseCursor();
  bool IsOpen() const noexcept { return table_ != nullptr; }

  TDataDirectory& Directory() const noexcept { return directory_; }
  // Open cursors only (std::logic_error otherwise).
  TDataTable& Table() const;
  const TRecordFields& Fields() const override;
  const std::string& TableName() const noexcept { return tableName_; }
  bool Exclusive() const noexcept { return mode_.exclusive; }
  // Opened read-only, or the table's files could only be opened for reading.
  bool ReadOnly() const noexcept { return mode_.readOnly || readOnlyFiles_; }
  // The size of record images: the stored record and the computed fields' slots.
  std::size_t RecordSize() const;

  // --- Index selection

  // The index of that name (any case; "" is the primary index); an unknown name raises
  // 10022. The cursor stays on its record.
  void SetIndexByName(std::string_view name);
  // Physical order of the record slots, as OpenCursor's natural order gives.
  void SetNaturalOrder();
  std::uint8_t IndexSlot() const noexcept { return indexSlot_; }
  // Empty for the primary index and natural order.
  const std::string& IndexName() const noexcept { return indexName_; }
  // Null in natural order.
  const TTableIndex* ActiveIndex() const;

  // --- Positioning and reading

  void First();
  void Last();
  // One visible record on; copies it into `record` when given. 0, or 8706 / 8705 at the end.
  std::uint16_t Next(std::span<std::uint8_t> record = {});
  std::uint16_t Prior(std::span<std::uint8_t> record = {});
  // `count` records on (backwards when negative), stopping at BOF / EOF (8705 / 8706).
  std::uint16_t MoveBy(std::int32_t count);
  // Copies the current record out after reading it again (a record that vanished moves the
  // cursor on to its neighbour): 0, 8705, 8706 or 8709. With `lock` it is read for an edit:
  // in pessimistic locking the record is locked first (10258 when another user holds it)
  // and stays locked until ReleaseRecordLock; in optimistic locking nothing is locked.
  // Either way the record is read again and must still be the caller's copy (the content
  // of `record` when given, else the cursor's current record): a record another user
  // changed or deleted since raises 8708 (and its lock is released).
  std::uint16_t GetCurrentRecord(std::span<std::uint8_t> record, bool lock = false);
  bool Bof() const noexcept { return bof_; }
  bool Eof() const noexcept { return eof_; }
  // The ordinal of the current entry in the active index (1-based); 0 in natural order,
  // in an index without subtree counts and without a current record.
  std::int32_t RecordNumber();
  // Index order: the visible record with that ordinal (RecordNumber), else the next
  // visible one; natural order: the n-th visible record. Below 1 the cursor goes to BOF,
  // beyond the last to EOF. Returns whether it got there.
  bool GotoRecordNumber(std::int32_t number);
  // The records the cursor shows: within the range and passing every active filter.
  std::int32_t RecordCount();
  // The records of the table, whatever the range and filters.
  std::int32_t TotalRecordCount();
  // The record slot of the current record; 0 when empty.
  std::uint32_t PhysicalRecord() const noexcept { return position_.record; }

  // --- Bookmarks: the record number (4 bytes) in natural order, the key in an index

  std::size_t BookmarkSize() const;
  // Of the current record; empty when the cursor is empty.
  std::vector<std::uint8_t> GetBookmark() const;
  // Positions on the bookmark's record and returns true; when it is gone, on its nearest
  // neighbour, returning false.
  bool GotoBookmark(std::span<const std::uint8_t> bookmark);
  int CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const;

  // --- Searching

  // A key of the active index to search for from the values of its first key fields
  // (TTableIndex::SearchKey). Natural order has no keys (std::logic_error).
  std::vector<std::uint8_t> SearchKey(std::span<const TFieldValue> values) const;
  // Searches the active index for `key` (key size bytes). With `fieldCount` only the first
  // that many key fields count (the rest of the key is ignored); with 0 the key is searched
  // as given and every key field counts (not the RecordID suffix of a non-unique index, so
  // a key built from field values finds the first of its equals, and a bookmark its record).
  // Without `nearest` the cursor moves only onto an equal key. With it, the cursor lands on
  // the first key >= the key, or, past the last, on the last record with EOF set. With
  // `keepCrack`, a cursor at BOF (EOF) before the search steps back (forward) one record
  // afterwards. Returns whether an equal key was found. False in natural order.
  bool FindKey(std::span<const std::uint8_t> key, bool nearest, bool keepCrack = false, std::size_t fieldCount = 0);
  // The first record, in the cursor's order, whose fields hold the values; strings compared
  // case-insensitively and/or as prefixes when asked. An index that begins with the fields
  // is used when there is one. Not found: the cursor stays where it was.
  bool Locate(std::span<const std::uint16_t> fieldNumbers, std::span<const TFieldValue> values,
              bool caseInsensitive = false, bool partial = false);

  // --- Ranges and filters (cursor_range.cpp, cursor_filters.cpp)
  //
  // Every change of them keeps the current record while it stays visible.

  // Limits an index order to the keys from the start values to the end values of the
  // first key fields (one value per field in key order): key fields after the values, and
  // the RecordID suffix of a non-unique index, take the lowest bytes at the start and the
  // highest at the end. Without start (end) values the range is open at that side. More
  // values than key fields, or natural order, is a caller error (std::logic_error).
  void SetRange(std::span<const TFieldValue> startValues, std::span<const TFieldValue> endValues);
  // The same with both keys given whole (key size bytes each).
  void SetRangeKeys(std::span<const std::uint8_t> low, std::span<const std::uint8_t> high);
  void CancelRange();
  bool RangeActive() const noexcept { return indexOrder_ != nullptr && indexOrder_->Range().has_value(); }

  // Adds an inactive filter (9482 past 64): a Boolean expression over the table's fields
  // (10051 with the parser's or checker's message, line and column), optimised through the
  // table's indexes (with estimates of records and costs when asked), or a callback. A late
  // filter comes after every other one and, unless an index answers it fully, tests only
  // the records the active filters before it kept. The filter lives until RemoveFilter or
  // the cursor closes.
  TFilter& AddFilter(std::string_view expression, const TFilterOptions& options = {}, bool late = false,
                     bool estimate = false);
  TFilter& AddFilter(TFilterCallback callback, bool late = false);
  // The same for a copy of a condition already checked against the table's fields (an SQL
  // WHERE with its parameters bound; texts compare whole, "*" included); `hooks` answer
  // its sub-queries and LASTAUTOINC calls for every filter of the cursor.
  TFilter& AddFilter(const TExpToken& condition, const TEvaluationHooks& hooks, bool estimate = false);
  // Null for every filter; a filter of another cursor, or one removed, raises 10050.
  void RemoveFilter(TFilter* filter);
  // Null activates (deactivates) every filter; an unknown one raises 10050.
  // Activation evaluates the filter (its result is kept while it is inactive). When the
  // evaluation fails, the error propagates, the filter stays inactive with its result as
  // far as it got, and the cursor shows what it showed before.
  void ActivateFilter(TFilter* filter);
  void DeactivateFilter(TFilter* filter);
  std::size_t FilterCount() const noexcept { return filters_.size(); }
  // Navigation is driven by the set of visible records: a filter is active, or natural order.
  bool BitmapMode() const noexcept { return bitmapMode_; }
  // The visible records are few enough that moves walk a sorted list of their keys.
  bool SortedKeyListActive() const noexcept { return sortedOrder_ != nullptr; }
  // Seconds the last activation spent evaluating filters.
  double FilterTime() const noexcept { return filterTime_; }

  // Re-reads the table's headers now and resynchronises.
  void Refresh();

  // --- Edits

  std::span<const std::uint8_t> CurrentRecord() const noexcept { return currentRecord_; }
  // The record as it was when an edit began (GetCurrentRecord with lock).
  std::span<const std::uint8_t> BeforeRecord() const noexcept { return beforeRecord_; }
  // The record this cursor holds locked for an edit; 0 when none.
  std::uint32_t LockedRecord() const noexcept { return lockedRecord_; }
  void ReleaseRecordLock();

  const TReadAheadStatistics& ReadAheadStatistics() const noexcept { return readAhead_; }

  // --- Record changes (cursor_changes.cpp)
  //
  // Each change is one unit under the table's write lock (then the record's lock):
  // checks, slot, every index, BLOBs, headers, committed before the locks are released (a
  // shared table writes it at once; an exclusive one, or one in a transaction, keeps it in
  // its caches). A failure before the commit changes nothing: the locks are released and
  // the table's caches lose what the change had put there. Around each change run the
  // triggers and, on failure, the error handler (SetChangeHooks); EChangeAborted when the
  // handler ends the change. A read-only cursor refuses every change (11013).

  // Zeroes the record and sets every field that has a default.
  void InitNewRecord(std::span<std::uint8_t> record) const;
  // Writes `record` as a new record: AutoInc fields that are null get the last value + 1
  // (an explicit larger value raises the table's last value), the next RecordID, the
  // record hash; constraints (9732, 9730, 9731) and unique indexes (9729) are checked
  // before anything is written. Afterwards `record` holds the record as written.
  void InsertRecord(std::span<std::uint8_t> record, const TInsertOptions& options = {});
  // Writes `record` over the current record (8709 without one). The record must still be
  // as the edit found it (GetCurrentRecord with lock; else as the cursor read it), or 8708.
  // Pessimistic locking needs the record's lock (taken here when the edit took none);
  // optimistic locking takes it for the update only. AutoInc values are not assigned
  // again. Afterwards `record` holds the record as written.
  void UpdateRecord(std::span<std::uint8_t> record, const TUpdateOptions& options = {});
  // Deletes the current record (8709 without one), which must still be as `callersCopy`
  // (else the cursor's record) shows it (8708). The cursor moves to the nearest record.
  void DeleteRecord(std::span<const std::uint8_t> callersCopy = {});
  // Ends an edit without writing: the edit's record lock is released, the record as the
  // edit found it forgotten and every open BLOB image dropped with its changes.
  void CancelEdit();
  // The value this cursor's session last gave an AutoInc field.
  std::int32_t LastAutoIncValue() const;

  // Handlers of this cursor instead of the engine's; null: the engine's.
  void SetChangeHooks(std::shared_ptr<const TChangeHooks> hooks) noexcept { changeHooks_ = std::move(hooks); }
  // Without triggers neither the triggers nor the error handler are called.
  void SetTriggersEnabled(bool enabled) noexcept { triggersEnabled_ = enabled; }
  bool TriggersEnabled() const noexcept { return triggersEnabled_; }
  // Written records keep the RecordID they hold instead of taking the next one.
  void SetKeepRecordIDs(bool keep) noexcept { keepRecordIDs_ = keep; }

  // --- Whole tables (cursor_tables.cpp)
  //
  // Creates the table `tableName` (13060 when it exists); the cursor must be closed.
  void CreateTable(std::string_view tableName, const TTableDefinition& definition);
  // Deletes every record of the open table, which the cursor must hold exclusively (10253)
  // and not read-only (11013); the cursor is left on an empty table.
  void EmptyTable();
  // Delete or rename a table; the cursor must be closed (10031 naming its table).
  void DeleteTable(std::string_view tableName);
  void RenameTable(std::string_view tableName, std::string_view newName);

  // --- BLOBs (cursor_blobs.cpp; see TOpenBlobs)

  // Opens the value of a BLOB field of `record` (which must stay in place while open); its
  // handle replaces the reference in the record until the record is written or the image
  // freed. Changes reach the file only when the record is inserted or updated.
  TOpenedBlob OpenBlob(std::uint16_t fieldNumber, std::span<std::uint8_t> record, TBlobOpenMode mode);
  std::uint32_t ReadBlob(TBlobHandle handle, std::uint32_t offset, std::span<std::uint8_t> dest) const;
  void WriteBlob(TBlobHandle handle, std::uint32_t offset, std::span<const std::uint8_t> source);
  void TruncateBlob(TBlobHandle handle, std::uint32_t length);
  std::uint32_t GetBlobSize(TBlobHandle handle) const;
  void FreeBlob(TBlobHandle handle);
  void FreeAllBlobs() noexcept;
  // The whole value of a BLOB field of `record` (empty when null), read through an image of
  // a copy, so the record keeps its reference.
  TBytes ReadBlobValue(std::uint16_t fieldNumber, std::span<const std::uint8_t> record);
  // Makes `bytes` the whole value of a BLOB field of `record`, through the record's image
  // (so `record` must stay in place until it is written or the image freed).
  void WriteBlobValue(std::uint16_t fieldNumber, std::span<std::uint8_t> record, std::span<const std::uint8_t> bytes);

 private:
  // Where the cursor stands relative to its current record after the record it was on
  // vanished: on the crack before it (Next yields it) or after it (Prior yields it).
  enum class TCrack : std::uint8_t { ckNone, ckBefore, ckAfter };

  // The data, index and BLOB file change counters.
  struct TChangeStamps {
    std::uint32_t data = 0;
    std::uint32_t index = 0;
    std::uint32_t blob = 0;
    friend bool operator==(const TChangeStamps&, const TChangeStamps&) = default;
  };

  // Holds the table's read lock through an operation: from its start when the session
  // detects changes strictly, else from its first read from disk.
  class TReadScope {
   public:
    explicit TReadScope(TDataCursor& cursor);
    ~TReadScope();
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

   private:
    TDataTable* table_ = nullptr;
    bool strict_ = false;
  };

  // What an operation may change about the position, kept to undo an interrupted attempt.
  struct TPositionState {
    TOrderPosition position;
    bool bof = true;
    bool eof = true;
    TCrack crack = TCrack::ckNone;
    std::vector<std::uint8_t> record;
  };

  // Every operation: change detection, then the operation. When another user's commit
  // turned up while it read (a refused read, or a tree search that started again by itself
  // with the new headers), the attempt is undone and both run again: positions the cursor
  // took from the old tree mean nothing in the new one.
  template <typename Operation>
  decltype(auto) Run(Operation&& operation);
  // The headers stayed as the last synchronisation saw them.
  bool Unchanged() const { return !DetectsChanges() || StampsNow() == stamps_; }
  TPositionState SavePosition() const;
  void RestorePosition(TPositionState&& state);

  void RequireOpen() const;
  // Takes `table` (opened for this cursor) as the cursor's table and sets the cursor up.
  void Attach(std::string_view tableName, const TCursorOpenMode& mode, TDataTable& table);
  [[noreturn]] void Raise(std::uint16_t code) const;
  void CheckRecordSpan(std::span<const std::uint8_t> record) const;
  // As CheckRecordSpan, an empty span refused too.
  void RequireRecordSize(std::span<const std::uint8_t> record) const;
  void CopyOut(std::span<std::uint8_t> record) const;
  void CloseQuietly() noexcept;
  // The directory closes: so does the cursor.
  void CloseForDirectory() noexcept override { CloseQuietly(); }

  // --- Synchronisation (data_cursor.cpp)

  bool DetectsChanges() const noexcept { return !mode_.exclusive && !readOnlyFiles_; }
  // The order moves follow: the sorted key list, the index seen through the visible
  // records, or the plain order.
  TCursorOrder& Order() const;
  TChangeStamps StampsNow() const;
  // Compares the stamps: when they moved, the visible records are rebuilt and the position
  // resynchronised.
  void Synchronise();
  // The range's bounds, every active filter's result, the visible records and the sorted
  // key list made again from the table as it is now.
  void RebuildVisibleRecords();
  void Resynchronise();
  void SelectIndex(std::uint8_t slot);
  // Selects the slot's order and keeps the current record.
  void ChangeOrder(std::uint8_t slot);

  // --- Landing on records (data_cursor.cpp)

  // The record image of a slot as the table holds it now.
  std::vector<std::uint8_t> ReadSlot(std::uint32_t slot, TReadAhead readAhead);
  // The same, read again until no other user's commit interrupts it (the position is not
  // resynchronised meanwhile).
  std::vector<std::uint8_t> ReadSlotAfterChanges(std::uint32_t slot);
  // The record at a position of the order, the order's run of following slots read with it
  // when the record is not cached; during a scan also the records the order reaches next.
  std::vector<std::uint8_t> ReadRecord(const TOrderPosition& position, bool forward);
  // A record that is no longer live.
  static bool Passes(std::span<const std::uint8_t> record);
  // The record check: live, within the range and passing every active filter.
  bool Shows(std::span<const std::uint8_t> record, std::uint32_t slot);
  // Reads the record at `position` and makes it current when it passes the check.
  bool TakeRecord(const TOrderPosition& position, bool forward);
  // From `candidate` on in the direction, the first record that passes the check becomes
  // current; with `reverse` the other direction is tried once from before the candidate.
  // Returns the direction it landed in; nothing when no record passed.
  std::optional<bool> Land(const TOrderPosition& candidate, bool forward, bool reverse);
  // Lands where a seek led: on the record, or on its neighbour (marking the crack when
  // `markCrack`). Returns whether it is the record sought; empties the cursor when the
  // order has no record left.
  bool Settle(const TOrderSeek& seek, bool markCrack);
  void SetEmpty();
  // Past the end in the direction (EOF forward, BOF backward), or empty without a record.
  void MarkEnd(bool forward);
  static std::uint16_t EndCode(bool forward);

  // --- Moves (cursor_navigation.cpp)

  void MoveToEdge(bool first);
  // `count` records on (not 0): 0, or the code of the end reached.
  std::uint16_t Advance(std::int32_t count);
  std::uint16_t StateCode() const;
  std::uint16_t ReadCurrentForEdit(std::span<std::uint8_t> record);

  // --- Record changes (cursor_changes.cpp)

  class TChangeScope;

  // Runs one change, and again while the error handler answers daRetry (not once the
  // change was committed). `attempt(committed)` sets `committed` when its commit is done.
  template <typename Attempt>
  void RunChange(TChangeErrorKind kind, std::span<std::uint8_t> record, std::int32_t recordNumber, Attempt&& attempt);
  // The handlers the cursor calls: its own, else the engine's; null when triggers are off.
  const TChangeHooks* ActiveHooks() const noexcept;
  void CallTrigger(TTriggerKind kind, std::span<const std::uint8_t> oldRecord, std::span<std::uint8_t> newRecord,
                   std::int32_t recordNumber);
  TDataAction AskErrorHandler(TChangeErrorKind kind, std::span<std::uint8_t> record, std::int32_t recordNumber);
  void RequireWritable() const;
  void RequireChangeRecord(std::span<const std::uint8_t> record) const;
  // The slot of the current record; 8709 without one.
  std::uint32_t CurrentSlot() const;

  // The steps under the locks; each returns after its commit.
  std::uint32_t WriteNewRecord(TChangeScope& change, std::vector<std::uint8_t>& image, const TInsertOptions& options);
  void WriteUpdatedRecord(TChangeScope& change, std::vector<std::uint8_t>& image, std::span<const std::uint8_t> before,
                          std::uint32_t slot, const TUpdateOptions& options);
  std::vector<std::uint8_t> WriteDeletion(TChangeScope& change, std::span<const std::uint8_t> callersCopy,
                                          std::uint32_t slot);
  // The record in `slot` as stored now, which must still be the caller's copy (unless the
  // table is exclusive): 8708 when it was deleted or changed.
  std::vector<std::uint8_t> StoredForChange(std::uint32_t slot, std::span<const std::uint8_t> callersCopy);
  // AutoInc values for null fields (the next value, after 2147483647 comes 1) and the
  // RecordID, in the image; the header takes them once the slot is taken (TakeCounters),
  // which returns the AutoInc value the record carries.
  bool AssignCounters(std::span<std::uint8_t> image, const TInsertOptions& options) const;
  std::optional<std::int32_t> TakeCounters(std::span<const std::uint8_t> image, bool autoIncAssigned,
                                           TChangeUndo& undo);
  // The header's last RecordID and AutoInc value come back when the change is undone.
  void SaveCounters(TChangeUndo& undo);
  void StampImage(std::span<std::uint8_t> image, bool computeHash) const;
  // BLOB fields of a new record hold open images or nothing: a stored reference would share
  // another record's chain (9998), unless the record is copied with its header.
  void CheckNewRecordBlobs(std::span<const std::uint8_t> image, bool keepHeader) const;
  // BLOB fields of an update that the caller did not open keep the stored value, unless
  // they were made null.
  void KeepStoredBlobs(std::span<std::uint8_t> image, std::span<const std::uint8_t> stored) const;
  // Frees the chains of `stored` that `image` no longer holds (every one when `image` is
  // empty: a delete); returns whether any was freed.
  bool FreeBlobChains(std::span<std::uint8_t> stored, std::span<const std::uint8_t> image, TChangeUndo& undo);
  // Writes the record's changed BLOB images; returns whether the BLOB file changed.
  bool StoreBlobs(std::span<std::uint8_t> image, TChangeUndo& undo);
  TBufferPin PinSlot(std::uint32_t slot);
  // The visible records and the filters' results follow a record this cursor wrote
  // (`record` empty: deleted).
  void NoteRecordChanged(std::uint32_t slot, std::span<const std::uint8_t> record);
  // After a change: on `record` (or, with `markCrack`, at its place when it is gone), the
  // change stamps taken.
  void PlaceAfterChange(std::span<const std::uint8_t> record, std::uint32_t slot, bool markCrack);
  // A failed change: its traces leave the caches (undone, or the caches dropped and the
  // headers read again) and the cursor resynchronises.
  void DiscardChange(TChangeUndo& undo) noexcept;
  // The record as the edit found it: the copy GetCurrentRecord with lock took, else the
  // current record.
  std::vector<std::uint8_t> EditBase() const;
  void EndEdit() noexcept;

  // --- Filters (cursor_filters.cpp)

  std::vector<std::unique_ptr<TFilter>>::iterator FindFilter(const TFilter* filter);
  TFilter& InsertFilter(std::unique_ptr<TFilter> filter);
  // After a filter left the active ones: the visible records without it.
  void UpdateAfterFilterChange();
  TFilterContext& FilterContext();
  // Evaluates the active filters whose results are out of date, then makes the visible set.
  void EvaluateFilters(bool all);
  void MakeSortedKeyList();
  void SelectVisibleOrder();

  // What filters read of the table (TFilterTable).
  std::span<const std::unique_ptr<TTableIndex>> Indexes() override;
  std::int32_t SlotCount() override;
  void CollectLive(TRecordsBitmap& records) override;
  std::uint32_t LiveCount() override;
  void ReadCandidates(const TRecordsBitmap& candidates, const TCandidateVisitor& visit) override;
  std::string ReadMemo(std::uint16_t fieldNumber, std::span<const std::uint8_t> record) override;

  // --- Locate (cursor_locate.cpp)

  using TRecordTest = std::function<bool(std::span<const std::uint8_t> record)>;
  // Scans the index in `slot` from the search key of the values; with `partial` only the
  // fields before the last one must have equal keys.
  bool LocateThroughIndex(std::uint8_t slot, std::span<const TFieldValue> values, const TRecordTest& matches,
                          bool partial);
  // Scans the cursor's own order from the first record.
  bool LocateByScan(const TRecordTest& matches);
  // Makes a record found through another index current, if the cursor's order shows it.
  bool PlaceOn(std::uint32_t record, std::span<const std::uint8_t> image);

  TDataDirectory& directory_;
  TDataTable* table_ = nullptr;
  std::string tableName_;
  TCursorOpenMode mode_{};
  bool readOnlyFiles_ = false;
  TChangeStamps stamps_{};
  std::unique_ptr<TRecordFields> fields_;

  // Current record; its copy when an edit began.
  std::vector<std::uint8_t> currentRecord_;
  std::vector<std::uint8_t> beforeRecord_;
  std::uint32_t lockedRecord_ = 0;
  // GetCurrentRecord with lock took the before copy for an edit.
  bool editBegun_ = false;

  // Record changes: rules read from the fields at open, the indexes, BLOB images, hooks.
  std::unique_ptr<TRecordDefaults> defaults_;
  std::unique_ptr<TRecordConstraints> constraints_;
  std::vector<std::uint16_t> autoIncFields_;
  std::unique_ptr<TTableIndexes> indexes_;
  std::unique_ptr<TTableBlobs> blobOwner_;
  std::unique_ptr<TOpenBlobs> blobs_;
  std::shared_ptr<const TChangeHooks> changeHooks_;
  bool triggersEnabled_ = true;
  bool keepRecordIDs_ = false;

  std::uint8_t indexSlot_ = kNoIndexSlot;
  std::string indexName_;
  std::unique_ptr<TCursorOrder> order_;
  // The order when it is an index; null in natural order.
  TIndexOrder* indexOrder_ = nullptr;
  // Natural order finds its records in the primary index.
  std::unique_ptr<TTableIndex> primaryIndex_;

  TOrderPosition position_{};
  bool bof_ = true;
  bool eof_ = true;
  TCrack crack_ = TCrack::ckNone;
  // Navigation is driven by the visible-records set (natural order, or an active filter).
  bool bitmapMode_ = false;
  TRecordsBitmap visibleRecords_;
  std::unique_ptr<TCursorOrder> visibleOrder_;
  std::unique_ptr<TCursorOrder> sortedOrder_;
  std::vector<std::unique_ptr<TFilter>> filters_;
  // Filters whose results must be evaluated again before they are used.
  std::vector<const TFilter*> staleFilters_;
  std::unique_ptr<TFilterContext> filterContext_;
  std::vector<std::uint8_t> candidateRecord_;
  double filterTime_ = 0;

  TReadAheadStatistics readAhead_{};
  // The last single step (+1, -1, 0 for none) and the record it reached: a step that
  // continues it from there is part of a scan, which reads ahead along the order.
  struct TLastStep {
    std::int32_t direction = 0;
    std::uint32_t record = 0;
  } lastStep_{};
  bool scanning_ = false;
};

template <typename Operation>
decltype(auto) TDataCursor::Run(Operation&& operation) {
  RequireOpen();
  const TReadScope readScope(*this);
  for (;;) {
    std::optional<TPositionState> start;
    try {
      Synchronise();
      start = SavePosition();
      if constexpr (std::is_void_v<std::invoke_result_t<Operation&>>) {
        operation();
        if (Unchanged()) return;
      } else {
        auto result = operation();
        if (Unchanged()) return result;
      }
    } catch (const ETableChanged&) {
      // The table's headers were re-read: synchronise with them and start again.
    }
    if (start) RestorePosition(std::move(*start));
  }
}

}  // namespace kura
