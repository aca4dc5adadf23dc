// Merging the results of a UNION, INTERSECT or EXCEPT chain into the first query's result.
#include <map>
#include <set>

#include "engine/common/md5.h"
#include "engine/expr/value_convert.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/select_query.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {

using TBookmark = std::vector<std::uint8_t>;

// Rows are equal when their result columns are: a digest of those columns' slots.
TMd5Digest RowDigest(std::span<const std::uint8_t> image, std::span<const TFieldDescriptor> columns) {
  // The digest is computed over the given column descriptors only, so every caller passes the same
  // leading result columns for the result rows and for the member rows it compares them with.
  return ComputeRecordHash(image, columns);
}

// The result's rows by digest, in primary-index order.
std::multimap<TMd5Digest, TBookmark> RowsByDigest(TDataCursor& result, std::span<const TFieldDescriptor> columns) {
  // Equal digests are kept in insertion order, so within one digest the row met first in the
  // primary-index scan comes first.
  std::multimap<TMd5Digest, TBookmark> rows;
  std::vector<std::uint8_t> record(result.RecordSize());
  result.First();
  // GetCurrentRecord and Next return 0 while a record was read. The first nonzero code ends the
  // scan, which also covers an empty result.
  for (std::uint16_t code = result.GetCurrentRecord(record); code == 0; code = result.Next(record)) {
    rows.emplace(RowDigest(record, columns), result.GetBookmark());
  }
  return rows;
}

// When GotoBookmark fails, nothing is deleted and no error is raised.
void DeleteAt(TDataCursor& result, const TBookmark& bookmark) {
  if (result.GotoBookmark(bookmark)) result.DeleteRecord();
}

}  // namespace

// Members are merged in order into the same result, and each sees what the earlier ones left. For
// A UNION B EXCEPT C, B's rows are added first, and C's rows are then removed from A and B
// together.
void TSelectQuery::MergeMembers(TDataCursor& result) {
  for (auto& member : members_) MergeMember(result, *member);
}

void TSelectQuery::MergeMember(TDataCursor& result, TSelectQuery& member) {
  const TSetOperation operation = member.query_.setOperation;
  // Only the first columns_.size() fields of each layout take part. They are paired by position:
  // result field i receives member field i.
  const std::span<const TFieldDescriptor> columns = resultFields_->Fields().first(columns_.size());
  TQueryResult merged = member.Run();
  TDataCursor& from = *merged.Cursor();
  const std::span<const TFieldDescriptor> memberColumns = from.Fields().Fields().first(columns_.size());

  // The digest map is rebuilt for each member, because an earlier member may have inserted or
  // deleted result rows.
  std::multimap<TMd5Digest, TBookmark> rows = RowsByDigest(result, columns);
  if (operation == TSetOperation::soUnion || operation == TSetOperation::soIntersect ||
      operation == TSetOperation::soExcept) {
    // Distinct operations work on distinct rows: the first of equal rows stays.
    for (auto it = rows.begin(); it != rows.end();) {
      // For digests d1, d1, d2 in order, the second d1 row is deleted and its entry erased, and
      // the scan resumes at d2, which has no equal and stays.
      const auto next = rows.upper_bound(it->first);
      for (auto duplicate = std::next(it); duplicate != next; ++duplicate) DeleteAt(result, duplicate->second);
      rows.erase(std::next(it), next);
      it = next;
    }
  }

  std::set<TBookmark> marked;
  std::vector<std::uint8_t> record(from.RecordSize());
  TPendingRow row;
  from.First();
  for (std::uint16_t code = from.GetCurrentRecord(record); code == 0; code = from.Next(record)) {
    // The image is zero-filled to the result's record size for each row, so fields that receive
    // nothing keep the same zero bytes in every row.
    row.image.assign(resultFields_->RecordSize(), 0);
    row.blobs.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TFieldDescriptor& to = columns[i];
      const TFieldDescriptor& source = memberColumns[i];
      if (IsBlobType(to.type)) {
        // Blob values are not converted into the image. They are carried beside it under the
        // result column's number.
        if (FieldValuePresent(record, source)) row.blobs.push_back({to.number, from.ReadBlobValue(source.number, record)});
        continue;
      }
      if (!FieldValuePresent(record, source)) continue;
      const std::span<std::uint8_t> target = FieldValueBytes(std::span<std::uint8_t>(row.image), to);
      const auto failure = Convert(FieldValueBytes(std::span<const std::uint8_t>(record), source),
                                   {source.type, source.subtype, source.physicalSize, source.physicalScale}, target,
                                   {to.type, to.subtype, to.physicalSize, to.physicalScale});
      if (failure) {
        statement_.RaiseExecution("Internal error: type mismatch between columns in UNION, INTERSECT, or EXCEPT operation");
      }
      // The byte at the column's offset is set to 1 only after a value was converted. An absent
      // value leaves it 0.
      row.image[to.offset] = 1;
    }
    const TMd5Digest digest = RowDigest(row.image, columns);
    const auto [first, last] = rows.equal_range(digest);
    switch (operation) {
      case TSetOperation::soUnion:
        if (first != last) break;
        [[fallthrough]];
      case TSetOperation::soUnionAll:
        InsertRow(result, row, HashesRows());
        // The added entry has an empty bookmark and records only the digest, so a later equal row
        // of the same member finds it and is not inserted again.
        if (operation == TSetOperation::soUnion) rows.emplace(digest, TBookmark{});
        break;
      case TSetOperation::soIntersect:
      case TSetOperation::soIntersectAll:
        for (auto it = first; it != last; ++it) {
          // After the dedupe, a distinct INTERSECT has one result row per digest, so the first
          // successful insert into marked settles the member row.
          if (marked.insert(it->second).second && operation == TSetOperation::soIntersect) break;
        }
        break;
      case TSetOperation::soExcept:
      case TSetOperation::soExceptAll:
        if (first != last) {
          // Each member row removes one result row with its digest, the first of its group,
          // together with its entry. So two equal member rows remove up to two equal result rows.
          DeleteAt(result, first->second);
          rows.erase(first);
        }
        break;
      case TSetOperation::soNone:
        break;
    }
  }
  // Once every member row has been seen, the result rows whose bookmark was never marked are
  // deleted.
  if (operation == TSetOperation::soIntersect || operation == TSetOperation::soIntersectAll) {
    for (const auto& [digest, bookmark] : rows) {
      if (!marked.contains(bookmark)) DeleteAt(result, bookmark);
    }
  }
}

}  // namespace kura
