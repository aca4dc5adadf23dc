// Search keys and ranges of the table: key buffers set in set-key state, turned into
// searches and ranges of the cursor's active index.
#include "components/kura_table.h"

namespace kura {

// SetKey empties the lookup key before set-key state; EditKey keeps the key as last set.
void TKuraTable::SetKey() { EditKeyBuffer(TKeyIndex::kiLookup, true); }

void TKuraTable::EditKey() { EditKeyBuffer(TKeyIndex::kiLookup, false); }

bool TKuraTable::GotoLookupKey(bool nearest) {
  CheckBrowseMode();
  // Natural order has no keys: no key field can have been written.
  if (IndexFieldCount() == 0) return false;
  const TKeyBuffer& key = KeyBuffer(TKeyIndex::kiLookup);
  TDataCursor& cursor = Cursor();
  // Only as many leading key fields as were written are compared, so a key that sets only City
  // matches on City alone.
  const bool found = cursor.FindKey(cursor.SearchKey(KeyValues(key)), nearest, false,
                                    static_cast<std::size_t>(key.fieldCount));
  // The buffers are resynced only when the cursor moved: on a match, or in nearest mode; a failed
  // exact search leaves the table where it was.
  if (found || nearest) Resync();
  return found;
}

bool TKuraTable::GotoKey() { return GotoLookupKey(false); }

void TKuraTable::GotoNearest() { GotoLookupKey(true); }

bool TKuraTable::FindKey(const std::vector<platform::TVariant>& values) {
  CheckBrowseMode();
  // The values are written to the lookup key; an error here leaves the table in browse mode.
  SetKeyValues(TKeyIndex::kiLookup, values);
  return GotoKey();
}

void TKuraTable::FindNearest(const std::vector<platform::TVariant>& values) {
  CheckBrowseMode();
  SetKeyValues(TKeyIndex::kiLookup, values);
  GotoNearest();
}

void TKuraTable::SetRangeStart() { EditKeyBuffer(TKeyIndex::kiRangeStart, true); }

void TKuraTable::SetRangeEnd() { EditKeyBuffer(TKeyIndex::kiRangeEnd, true); }

void TKuraTable::EditRangeStart() { EditKeyBuffer(TKeyIndex::kiRangeStart, false); }

void TKuraTable::EditRangeEnd() { EditKeyBuffer(TKeyIndex::kiRangeEnd, false); }

bool TKuraTable::ApplyRange() {
  CheckBrowseMode();
  if (IndexFieldCount() == 0) return false;
  const TKeyBuffer& start = KeyBuffer(TKeyIndex::kiRangeStart);
  const TKeyBuffer& end = KeyBuffer(TKeyIndex::kiRangeEnd);
  // The keys are compared with the copies of the keys last applied; when both are equal nothing
  // moves and false is returned.
  if (start == KeyBuffer(TKeyIndex::kiCurRangeStart) && end == KeyBuffer(TKeyIndex::kiCurRangeEnd)) return false;
  SetCursorRange();
  First();
  return true;
}

void TKuraTable::SetCursorRange() {
  const TKeyBuffer& start = KeyBuffer(TKeyIndex::kiRangeStart);
  const TKeyBuffer& end = KeyBuffer(TKeyIndex::kiRangeEnd);
  Cursor().SetRange(KeyValues(start), KeyValues(end));
  // The applied keys are remembered for the comparison in ApplyRange.
  KeyBuffer(TKeyIndex::kiCurRangeStart) = start;
  KeyBuffer(TKeyIndex::kiCurRangeEnd) = end;
}

void TKuraTable::SetRange(const std::vector<platform::TVariant>& startValues,
                          const std::vector<platform::TVariant>& endValues) {
  CheckBrowseMode();
  SetKeyValues(TKeyIndex::kiRangeStart, startValues);
  SetKeyValues(TKeyIndex::kiRangeEnd, endValues);
  ApplyRange();
}

void TKuraTable::CancelRange() {
  CheckBrowseMode();
  // The applied copies are cleared even with no range active, so the next ApplyRange applies the
  // start and end keys, which are kept, again.
  ClearKeyBuffer(TKeyIndex::kiCurRangeStart);
  ClearKeyBuffer(TKeyIndex::kiCurRangeEnd);
  if (!Cursor().RangeActive()) return;
  Cursor().CancelRange();
  First();
}

}  // namespace kura
