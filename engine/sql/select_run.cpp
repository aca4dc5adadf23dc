// Running a checked SELECT: the source filtered by WHERE, the candidate rows turned into
// result rows (plain, distinct, grouped or a single group), their finishing, and the
// result table they end in.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include <set>

#include "engine/common/md5.h"
#include "engine/cursor/record_columns.h"
#include "engine/expr/node_values.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/keys/key_builder.h"
#include "engine/sql/select_query.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// The rows kept in memory before they are sorted and written to the result table.
constexpr std::size_t kRowBatchBytes = std::size_t{32} << 20;

}  // namespace

// Every sub-query runs first and keeps its result in result_, which Contains later reads. The
// elapsed time covers the sub-queries and this query and goes into the plan footer.
TQueryResult TSelectQuery::Run() {
  const auto started = std::chrono::steady_clock::now();
  PlanHeader();
  for (auto& sub : subQueries_) sub->result_ = sub->Run();
  TQueryResult result = live_ ? RunLive() : RunCanned();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  PlanFooter(elapsed.count());
  return result;
}

// Builds the sub-query's value set on the first call and reuses it until RunCanned resets
// subQueryValues_. A NULL tested value, or a sub-query with no result cursor, never matches.
bool TSelectQuery::Contains(const TExpToken& value) {
  if (value.isNull || result_.Cursor() == nullptr) return false;
  if (!subQueryValues_) {
    subQueryValues_.emplace();
    TDataCursor& cursor = *result_.Cursor();
    const TResultColumn& first = result_.Columns().front();
    std::vector<std::uint8_t> record(cursor.RecordSize());
    // Resolved by name, which gives the value its type: without one, values of other
    // types than the tested one would compare as unknown bytes.
    TExpToken column;
    // Takes the name of the first published column's field in the sub-query result.
    column.columnName = cursor.Fields().Field(first.cursorField).name;
    ResolveRecordColumn(cursor.Fields(), column);
    cursor.First();
    for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
      // Blob values are read through the cursor and handed over as strings.
      LoadRecordColumn(cursor.Fields(), record, column, [&](std::uint16_t field, std::span<const std::uint8_t> r) {
        const TBytes bytes = cursor.ReadBlobValue(field, r);
        return std::string(bytes.begin(), bytes.end());
      });
      // A NaN (from a damaged or foreign file) equals nothing, as NULL does; kept, it would
      // compare equal to every value and break the order below.
      if (column.isNull || (!IsCharacter(column) && std::isnan(DoubleOf(column)))) continue;
      auto kept = std::make_unique<TExpToken>();
      kept->CopyValueFrom(column);
      subQueryValues_->push_back(std::move(kept));
    }
    // Sorted once, so that each test is a binary search.
    std::ranges::sort(*subQueryValues_, [&](const auto& a, const auto& b) {
      return CompareValues(*a, *b, evaluator_->Locale()) < 0;
    });
  }
  // Values of the same kind as the set are found by binary search. For example, integer 3 against
  // a sorted numeric set {1.5, 2.0, 3.0} stops at 3.0 and compares equal.
  const std::uint32_t locale = evaluator_->Locale();
  const std::vector<std::unique_ptr<TExpToken>>& kept = *subQueryValues_;
  if (kept.empty() || IsCharacter(value) != IsCharacter(*kept.front())) {
    // Values of another kind compare by the tested value's kind, which the order does not follow.
    return std::ranges::any_of(kept, [&](const auto& k) { return CompareValues(value, *k, locale) == 0; });
  }
  const auto found = std::lower_bound(kept.begin(), kept.end(), value, [&](const auto& k, const TExpToken& probe) {
    return CompareValues(*k, probe, locale) < 0;
  });
  // lower_bound only gives the first value not less than the probe, so equality is checked again.
  return found != kept.end() && CompareValues(value, **found, locale) == 0;
}

// FilterSources must run before the plans, which report the filtered sources.
void TSelectQuery::ResetSource() {
  FilterSources();
  // OrderSources may rearrange order_, so PlanJoins gets the order as written.
  const std::vector<std::size_t> declared = order_;
  OrderSources();
  PlanTables();
  PlanResult();
  PlanWhere();
  PlanJoins(declared);
}

// The live result is the first source's own cursor after filtering, so its RecordCount is already
// the filtered count.
TQueryResult TSelectQuery::RunLive() {
  ResetSource();
  TDataCursor& cursor = *sources_.front()->cursor;
  cursor.First();
  rowsAffected_ = cursor.RecordCount();
  return TQueryResult(cursor, PublishedColumns());
}

// Picks the result table's primary key by precedence: ORDER BY columns with their direction and
// NOCASE flag first, then the GROUP BY columns ascending, then the first source's primary key.
// Single-group queries get no group key.
TResultTableShape TSelectQuery::Shape() const {
  TResultTableShape shape;
  for (const TColumnPlan& column : columns_) shape.fields.push_back(column.field);
  shape.fields.insert(shape.fields.end(), hiddenFields_.begin(), hiddenFields_.end());
  if (!orderColumns_.empty()) {
    for (std::size_t i = 0; i < orderColumns_.size(); ++i) {
      shape.primaryKey.push_back({static_cast<std::int16_t>(orderColumns_[i]), query_.orderBy[i].descending});
    }
    shape.primaryCaseInsensitive = query_.orderByNoCase;
  } else if (!groupColumns_.empty() && !singleGroup_) {
    for (const std::uint16_t column : groupColumns_) shape.primaryKey.push_back({static_cast<std::int16_t>(column), false});
  } else if (!sources_.empty()) {
    // The first source's primary key fields that the result shows, in key order.
    const TIndexDescriptor& primary = sources_.front()->cursor->Table().IndexFile().Descriptor(kPrimaryIndexSlot);
    const std::span<const std::int16_t> keyFields = primary.KeyFieldNumbers();
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
      // Only plain columns copied from the first source can carry its key; a key field the result
      // does not show is skipped, so the key may cover fewer fields than the source's key.
      const auto shown = std::ranges::find_if(columns_, [&](const TColumnPlan& c) {
        return c.sourceField != 0 && c.sourceTable == 0 && static_cast<std::int16_t>(c.sourceField) == keyFields[i];
      });
      if (shown != columns_.end()) {
        shape.primaryKey.push_back({static_cast<std::int16_t>(shown->field.number), primary.fieldDescending[i]});
      }
    }
    shape.primaryCaseInsensitive = primary.caseInsensitive;
  }
  if (!groupColumns_.empty() && !singleGroup_) {
    for (const std::uint16_t column : groupColumns_) shape.groupKey.push_back({static_cast<std::int16_t>(column), false});
  }
  shape.distinct = distinct_;
  // An explicit locale in the query wins; otherwise the first source's locale is used, or 0 when
  // there is no source.
  shape.localeId = query_.locale.value_or(sources_.empty() ? 0 : sources_.front()->cursor->Fields().LocaleId());
  for (const auto& source : sources_) {
    const TDataFileHeader& header = source->cursor->Table().Header();
    // Block and page sizes take the largest of all sources, so every source's values fit the
    // result table.
    shape.blobBlockSize = std::max<std::uint32_t>(shape.blobBlockSize, header.blobBlockSize);
    shape.indexPageSize = std::max<std::uint32_t>(shape.indexPageSize, header.indexPageSize);
  }
  shape.encrypted = query_.encrypted;
  shape.password = query_.password;
  return shape;
}

// An INTO table goes into the statement's own directory. Other results go into the session's
// private directory, or the current directory when none is set.
TDataDirectory& TSelectQuery::ResultDirectory() const {
  if (!query_.intoTable.empty()) return statement_.Directory();
  TDataSession& session = statement_.Directory().Session();
  const std::string& privateDir = session.PrivateDir();
  return session.OpenDatabase(privateDir.empty() ? "." : privateDir);
}

TQueryResult TSelectQuery::RunCanned() {
  // Only a top-level statement passes the INTO name; any other context creates an unnamed result
  // table.
  std::unique_ptr<TDataCursor> result =
      CreateResultTable(ResultDirectory(), Shape(), query_.Context() == TQueryContext::qcStatement ? query_.intoTable : "");
  resultFields_ = &result->Fields();
  // Must follow CreateResultTable, because columnFields_ points into the new table's field list.
  FindColumnFields();
  if (query_.identityQuery) {
    // An identity query writes one row holding the session's last auto-increment value, with no
    // source read.
    TPendingRow row{.image = std::vector<std::uint8_t>(result->RecordSize(), 0)};
    StoreIntegerValue(resultFields_->Field(1), statement_.Directory().Session().LastAutoIncValue(), row);
    InsertRow(*result, row, HashesRows());
  } else {
    ResetSource();
    ProduceRows(*result);
  }
  // Set-operation members are merged before TOP, so TOP trims the combined rows.
  MergeMembers(*result);
  if (query_.top >= 0) TrimToTop(*result);
  result->First();
  rowsAffected_ = result->RecordCount();
  // Dropped so that the next execution rebuilds the IN value set from fresh sub-query results.
  subQueryValues_.reset();
  return TQueryResult(std::move(result), PublishedColumns());
}

std::vector<TResultColumn> TSelectQuery::PublishedColumns() const {
  std::vector<TResultColumn> published;
  for (const TColumnPlan& column : columns_) {
    TFieldDescriptor field = column.field;
    field.description = column.origin;
    // A live result reads the source cursor, so each column points at its source field; a canned
    // result points at its own field in the result table.
    published.push_back({field, live_ ? column.sourceField : column.field.number});
  }
  return published;
}

// Calls the progress callback only when the percentage has advanced a full step since the last
// report, and returns the callback's abort flag. With no callback or no rows it reports nothing
// and never aborts.
bool TSelectQuery::ReportProgress(std::int64_t done, std::int64_t total, std::int32_t& reported) {
  const TQueryProgress& progress = statement_.Progress();
  if (!progress || total <= 0) return false;
  const std::uint16_t steps = statement_.Directory().Session().ProgressSteps();
  // Steps 0 or above 100 mean one report per 100 percent. Otherwise step = 100/steps, at least 1:
  // 10 steps give 10, 3 steps give 33, 100 give 1.
  const std::int32_t step = steps == 0 || steps > 100 ? 100 : std::max(1, 100 / steps);
  const auto percent = static_cast<std::int32_t>(done * 100 / total);
  if (percent - reported < step) return false;
  reported = percent;
  bool abort = false;
  progress(percent, abort);
  return abort;
}

// Caches, per column, its field in the result table and, for plain columns, its field in the
// source. Computed columns get no source field.
void TSelectQuery::FindColumnFields() {
  columnFields_.clear();
  for (const TColumnPlan& column : columns_) {
    const TFieldDescriptor* origin =
        column.sourceField == 0 ? nullptr : &sources_[column.sourceTable]->cursor->Fields().Field(column.sourceField);
    columnFields_.push_back({&resultFields_->Field(column.field.number), origin});
  }
}

void TSelectQuery::BuildRow(TPendingRow& row) {
  // The zeroed image leaves every column that is not written below NULL.
  row.image.assign(resultFields_->RecordSize(), 0);
  row.blobs.clear();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const TColumnPlan& column = columns_[i];
    const TFieldDescriptor& field = *columnFields_[i].result;
    if (column.sourceField != 0) {
      const TSource& from = *sources_[column.sourceTable];
      // The NULL row of an outer join leaves the column NULL.
      if (from.isNull) continue;
      const TFieldDescriptor& origin = *columnFields_[i].source;
      const std::span<const std::uint8_t> source = from.record;
      if (IsBlobType(origin.type)) {
        if (FieldValuePresent(source, origin)) {
          row.blobs.push_back({field.number, from.cursor->ReadBlobValue(origin.number, source)});
        }
        continue;
      }
      // Copies the presence byte together with the value, so a NULL in the source stays NULL in
      // the result.
      std::memcpy(row.image.data() + field.offset, source.data() + origin.offset, kPresenceByteSize + origin.physicalSize);
    } else if (column.expression != nullptr && !column.aggregateExpression) {
      evaluator_->Evaluate(*column.expression);
      StoreNodeValue(field, *column.expression, row);
    }
  }
}

// Answers a query that is a single aggregate over one source without scanning every row. COUNT(*)
// takes the filtered record count, and MIN or MAX read the first non-NULL value from an index that
// leads with the column. Returns false whenever neither case applies, and the caller then scans
// normally.
bool TSelectQuery::ProduceFastAggregate(TDataCursor& result) {
  if (!singleGroup_ || columns_.size() != 1 || sources_.size() != 1 || !subQueries_.empty() || columns_[0].aggregate < 0) {
    return false;
  }
  const TAggregateTerm& term = aggregates_[columns_[0].aggregate];
  TDataCursor& source = *sources_.front()->cursor;
  TPendingRow row{.image = std::vector<std::uint8_t>(resultFields_->RecordSize(), 0)};
  const TFieldDescriptor& field = resultFields_->Field(1);
  if (term.kind == TAggregateKind::akCount && term.countStar) {
    // A row limit counts candidate rows here too.
    const std::int32_t maxRows = statement_.MaxRowCount();
    const std::int32_t count = source.RecordCount();
    StoreIntegerValue(field, maxRows >= 0 ? std::min(count, maxRows) : count, row);
    InsertRow(result, row, HashesRows());
    return true;
  }
  if (term.kind != TAggregateKind::akMin && term.kind != TAggregateKind::akMax) return false;
  const TExpToken& argument = *term.call->arguments.front();
  if (argument.kind != TNodeKind::nkColumn || argument.subQuery) return false;
  const TIndexFile& file = source.Table().IndexFile();
  // Tries the primary index and then each secondary index in turn; the first one whose leading key
  // field is the aggregated column is used.
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= file.SecondaryIndexCount(); ++slot) {
    const TIndexDescriptor& descriptor = file.Descriptor(slot);
    if (descriptor.KeyFieldNumbers().empty() ||
        descriptor.KeyFieldNumbers().front() != static_cast<std::int16_t>(argument.sourceField)) {
      continue;
    }
    source.SetIndexByName(descriptor.name);
    // NULL keys sort first: MIN steps over them from the low end, MAX stops at them.
    const bool fromStart = (term.kind == TAggregateKind::akMin) != descriptor.fieldDescending[0];
    TAccumulator accumulator;
    if (fromStart) source.First(); else source.Last();
    std::vector<std::uint8_t>& record = sources_.front()->record;
    for (std::uint16_t code = source.GetCurrentRecord(record); code == 0;
         code = fromStart ? source.Next(record) : source.Prior(record)) {
      // The evaluator reads the record the cursor just loaded into the first source's record
      // buffer.
      evaluator_->Evaluate(*term.call);
      if (term.call->isNull) continue;
      Accumulate(term, accumulator, evaluator_->Locale());
      break;
    }
    TExpToken out;
    FinishAggregate(term, accumulator, out);
    StoreNodeValue(field, out, row);
    InsertRow(result, row, HashesRows());
    return true;
  }
  return false;
}

// Row hashes are needed to fold DISTINCT duplicates and when writing an INTO table.
bool TSelectQuery::HashesRows() const { return distinct_ || !query_.intoTable.empty(); }

// Physical reading is allowed only when all rows are kept and sorted afterwards: not live, not
// served by an ORDER BY index, not stopping early, no row limit, no blob columns, and not DISTINCT
// combined with a best-n TOP.
bool TSelectQuery::ReadsPhysically(bool stopsEarly, bool keepsBest) const {
  // The rows must all wait in memory to be sorted, with their places in the source's own
  // order breaking ties (groups always do; other rows give up when they outgrow a batch).
  return !live_ && !orderIndex_ && !stopsEarly && statement_.MaxRowCount() < 0 && !hasBlobColumns_ &&
         !(distinct_ && keepsBest);
}

// A physical pass returns false when its rows outgrow a batch; the second pass then reads through
// the index and flushes batches as it goes.
void TSelectQuery::ProduceRows(TDataCursor& result) {
  if (ProduceFastAggregate(result)) return;
  // Rows read in physical order that outgrow memory are read again in index order.
  if (!ProduceRowsOnce(result, true)) ProduceRowsOnce(result, false);
}

// Reads every candidate row once and turns it into a result row according to the query's kind:
// grouped, DISTINCT, best-n TOP or plain. Returns false only when a physical read outgrew memory.
bool TSelectQuery::ProduceRowsOnce(TDataCursor& result, bool physicalAllowed) {
  const std::int32_t maxRows = statement_.MaxRowCount();
  const std::size_t keyFields = Shape().primaryKey.size();
  const bool ordersLater = !orderColumns_.empty() && !orderIndex_.has_value();
  // TOP can stop the scan only when the first rows read are the answer: no set members, HAVING,
  // grouping, DISTINCT or later sorting. For example, "SELECT Name FROM t TOP 2" stops after b and
  // A.
  const bool topStopsScan = query_.top >= 0 && members_.empty() && !query_.having && !grouped_ && !distinct_ && !ordersLater;
  // With a later sort, TOP keeps only the best n rows seen so far; for "ORDER BY 1 DESC TOP 3"
  // TBestRows holds three rows.
  const bool keepBest = query_.top >= 0 && members_.empty() && !grouped_ && ordersLater;
  const bool hashed = HashesRows();

  // Reading the driver in physical order spares random reads through its primary index.
  TSource& driver = *sources_[order_.front()];
  std::unique_ptr<TTableIndex> reading;
  if (physicalAllowed && ReadsPhysically(topStopsScan, keepBest)) {
    driver.cursor->SetNaturalOrder();
    // The primary-index key of each row read is kept so that ties still sort in primary order
    // although the rows come in physical order.
    reading = std::make_unique<TTableIndex>(driver.cursor->Table(), driver.cursor->Fields(), kPrimaryIndexSlot);
  }

  // Groups are found through the keys of the "GroupBy" index.
  if (grouped_ && !singleGroup_) result.SetIndexByName(kGroupByIndexName);
  const TTableIndex* groupIndex = grouped_ && !singleGroup_ ? result.ActiveIndex() : nullptr;
  // Only the key prefix covering the group columns decides group equality.
  const std::size_t groupLength = groupIndex ? groupIndex->MatchLength(groupColumns_.size()) : 0;
  const auto groupLess = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return groupIndex->Compare(a, b, groupLength) < 0;
  };
  // Maps a group key to its place in groups; the single group is created up front.
  std::map<std::vector<std::uint8_t>, std::size_t, decltype(groupLess)> groupOf(groupLess);
  std::vector<TGroupRow> groups(singleGroup_ ? 1 : 0);

  // Orders rows by the result key and breaks ties with the reading key when there is one.
  const TRowOrder rowOrder(result, keyFields, reading.get());
  std::vector<TPendingRow> pending;
  std::size_t pendingBytes = 0;
  std::map<TMd5Digest, std::size_t> seen;
  std::optional<TBestRows> best;
  if (keepBest) best.emplace(rowOrder, query_.top);

  std::int64_t taken = 0;
  bool outgrown = false;
  // Rows offered for the best n are built in one place, copied only when kept.
  TPendingRow offered;
  const auto takeCandidate = [&] {
    // Returning false ends the enumeration, once the row limit or TOP is reached.
    if ((maxRows >= 0 && taken >= maxRows) || (topStopsScan && taken >= query_.top)) return false;
    ++taken;
    TPendingRow fresh;
    TPendingRow& row = keepBest ? offered : fresh;
    if (reading) {
      row.readingKey.resize(reading->KeySize());
      BuildKey(reading->Layout(), driver.record, row.readingKey);
    }
    // An earlier record in the source's order replaces the row a group took so far.
    const auto earlier = [&](const TPendingRow& kept) {
      return reading && rowOrder.CompareReading(row.readingKey, kept.readingKey) < 0;
    };
    // The single group needs a row only for its first candidate or for one earlier in the source
    // order; other groups need every row built, since its key comes from the image.
    if (!singleGroup_ || groups[0].accumulators.empty() || earlier(groups[0].row)) BuildRow(row);
    if (grouped_) {
      std::size_t index = 0;
      if (!singleGroup_) {
        const auto [found, added] = groupOf.try_emplace(groupIndex->KeyOf(row.image), groups.size());
        index = found->second;
        if (added) groups.emplace_back();
      }
      TGroupRow& group = groups[index];
      const bool first = group.accumulators.empty();
      // The group's row and its source records come from the earliest record in the source order.
      // Accumulators are sized on the group's first row only; a later replacement keeps them.
      if (first || earlier(group.row)) {
        group.row = std::move(row);
        group.accumulators.resize(aggregates_.size());
        group.sources.clear();
        if (hasAggregateExpressions_) {
          // A source on the NULL side of an outer join is stored as an empty record.
          for (const auto& source : sources_) group.sources.push_back(source->isNull ? std::vector<std::uint8_t>() : source->record);
        }
      }
      // Every candidate feeds every aggregate, whether or not it supplied the group's row.
      for (std::size_t i = 0; i < aggregates_.size(); ++i) {
        evaluator_->Evaluate(*aggregates_[i].call);
        Accumulate(aggregates_[i], group.accumulators[i], evaluator_->Locale());
      }
      return true;
    }
    if (distinct_) {
      // Duplicates are found by an MD5 digest of the whole result image.
      const auto [found, added] = seen.try_emplace(ComputeRecordHash(row.image, resultFields_->Fields()), pending.size());
      if (!added) {
        // Equal rows: the one first in the source's order keeps its place.
        if (reading && earlier(pending[found->second])) pending[found->second].readingKey = std::move(row.readingKey);
        return true;
      }
    }
    if (keepBest) {
      best->Offer(row);
    } else if (hasBlobColumns_) {
      // Rows with blob columns are written at once and never batched.
      InsertRow(result, row, hashed);
    } else {
      pendingBytes += row.image.size();
      pending.push_back(std::move(row));
      // A full batch ends a physical read, because a batch sorted early would lose the
      // primary-order tie-break against later rows; index-order reads are sorted and flushed batch
      // by batch instead.
      if (pendingBytes >= kRowBatchBytes) {
        if (reading) {
          outgrown = true;
          return false;
        }
        InsertSorted(result, pending, rowOrder, hashed);
        pendingBytes = 0;
      }
    }
    return true;
  };
  EnumerateCandidates(takeCandidate);
  // Restores the driver's primary index and the result's default index before returning false, so
  // the caller's second pass starts from index order.
  if (outgrown) {
    driver.cursor->SetIndexByName(driver.cursor->Table().IndexFile().Descriptor(kPrimaryIndexSlot).name);
    if (groupIndex != nullptr) result.SetIndexByName("");
    return false;
  }
  // The best n rows replace the pending list and are written in order below.
  if (keepBest) pending = best->Take();
  InsertSorted(result, pending, rowOrder, hashed);
  // Rows are written in the order of the primary index.
  if (groupIndex != nullptr) result.SetIndexByName("");
  // Groups are completed after the rows are written; the reading index lets FinishGroups break
  // ties in the source's order.
  if (grouped_) FinishGroups(result, groups, reading.get());
  return true;
}

}  // namespace kura
