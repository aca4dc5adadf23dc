// Search keys and ranges of the table: key buffers set in set-key state, turned into
// searches and ranges of the cursor's active index.
#include "components/kura_table.h"

namespace kura {

void TKuraTable::SetKey() { EditKeyBuffer(TKeyIndex::kiLookup, true); }

void TKuraTable::EditKey() { EditKeyBuffer(TKeyIndex::kiLookup, false); }

bool TKuraTable::GotoLookupKey(bool nearest) {
  CheckBrowseMode();
  // Natural order has no keys: no key field can have been written.
  if (IndexFieldCount() == 0) return false;
  const TKeyBuffer& key = KeyBuffer(TKeyIndex::kiLookup);
  TDataCursor& cursor = Cursor();
  const bool found = cursor.FindKey(cursor.SearchKey(KeyValues(key)), nearest, false,
                                    static_cast<std::size_t>(key.fieldCount));
  if (found || nearest) Resync();
  return found;
}

bool TKuraTable::GotoKey() { return GotoLookupKey(false); }

void TKuraTable::GotoNearest() { GotoLookupKey(true); }

bool TKuraTable::FindKey(const std::vector<platform::TVariant>& values) {
  SetKey();
  PostKeyValues(values);
  return GotoKey();
}

void TKuraTable::FindNearest(const std::vector<platform::TVariant>& values) {
  SetKey();
  PostKeyValues(values);
  GotoNearest();
}

void TKuraTable::PostKeyValues(const std::vector<platform::TVariant>& values) {
  try {
    for (std::size_t i = 0; i < values.size(); ++i) IndexFields(static_cast<std::int32_t>(i)).SetAsVariant(values[i]);
  } catch (...) {
    Cancel();
    throw;
  }
  Post();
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
  if (start == KeyBuffer(TKeyIndex::kiCurRangeStart) && end == KeyBuffer(TKeyIndex::kiCurRangeEnd)) return false;
  Cursor().SetRange(KeyValues(start), KeyValues(end));
  KeyBuffer(TKeyIndex::kiCurRangeStart) = start;
  KeyBuffer(TKeyIndex::kiCurRangeEnd) = end;
  First();
  return true;
}

void TKuraTable::SetRange(const std::vector<platform::TVariant>& startValues,
                          const std::vector<platform::TVariant>& endValues) {
  SetRangeStart();
  PostKeyValues(startValues);
  SetRangeEnd();
  PostKeyValues(endValues);
  ApplyRange();
}

void TKuraTable::CancelRange() {
  CheckBrowseMode();
  ClearKeyBuffer(TKeyIndex::kiCurRangeStart);
  ClearKeyBuffer(TKeyIndex::kiCurRangeEnd);
  if (!Cursor().RangeActive()) return;
  Cursor().CancelRange();
  First();
}

}  // namespace kura
