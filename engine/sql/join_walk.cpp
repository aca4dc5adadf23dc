// The candidate rows of a SELECT: each source filtered for the run, the tables ordered
// and linked, and the nested loops that position every driven table for the rows of the
// tables before it.
#include <algorithm>
#include <cmath>

#include "engine/sql/condition_nodes.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/select_query.h"

namespace kura {
namespace {

// Reordering costs every permutation of the tables, so six tables means 720 candidate orders.
constexpr std::size_t kMostTablesReordered = 6;
// The records of driven tables kept per key range, for each table.
constexpr std::size_t kRangeRowsBytes = std::size_t{16} << 20;

// Only the plain `=` operator counts; other comparisons never serve a key range.
bool IsEquality(const TExpToken& node) { return node.kind == TNodeKind::nkBinary && node.op == TExpOperator::eoEqual; }

// The conditions joined by AND, each a copy.
std::unique_ptr<TExpToken> AllOf(const std::vector<TExpToken*>& conditions) {
  // Precondition: `conditions` is not empty. The tree grows to the left: for p, q, r it builds (p
  // AND q) AND r. The originals stay where they are owned.
  std::unique_ptr<TExpToken> all = conditions.front()->Clone();
  for (std::size_t i = 1; i < conditions.size(); ++i) {
    auto both = std::make_unique<TExpToken>();
    both->kind = TNodeKind::nkBinary;
    both->op = TExpOperator::eoAnd;
    both->text = "AND";
    both->SetBooleanValue(false);
    both->left = std::move(all);
    both->right = conditions[i]->Clone();
    all = std::move(both);
  }
  return all;
}

}  // namespace

// State shared by every level of one `Walk`. `visit` is held by reference and must outlive the
// walk. `total` and `done` count the driver's records, and `reported` holds the last percentage
// passed to progress. `aborted` is set only when progress reporting asks to stop.
struct TSelectQuery::TWalk {
  const std::function<bool()>& visit;
  std::int64_t total = 0;
  std::int64_t done = 0;
  std::int32_t reported = 0;
  bool aborted = false;
};

// Called again for each run: the previous run's filter and key range are removed first, so the
// cursor never keeps a filter of an earlier run. Each source then gets one filter, the AND of its
// own single-table conditions, and a source without such conditions is left unfiltered.
void TSelectQuery::FilterSources() {
  for (const auto& source : sources_) {
    TDataCursor& cursor = *source->cursor;
    if (source->filter != nullptr) {
      cursor.RemoveFilter(source->filter);
      source->filter = nullptr;
    }
    if (cursor.RangeActive()) cursor.CancelRange();
    if (!source->conditions.empty()) {
      source->filter = &cursor.AddFilter(*AllOf(source->conditions), EvaluationHooks(), statement_.PlanWanted());
      cursor.ActivateFilter(source->filter);
    }
  }
}

// Finds an index whose first key field is this source's column in a column = column equality with
// another table. On success it points `*value` at the other table's column, whose value becomes
// the key to look up. Slots are tried from the primary upward, and the first match wins. For
// example, `b.Id = a.Id` for source b with index BId on column 1 gives that slot and `a.Id`.
std::optional<std::uint8_t> TSelectQuery::RangeIndexFor(const TSource& source, const TExpToken& condition,
                                                        const TExpToken** value) const {
  if (!IsEquality(condition) || !IsSourceColumn(*condition.left) || !IsSourceColumn(*condition.right)) {
    return std::nullopt;
  }
  const bool leftIsOwn = &SourceOf(*condition.left) == &source;
  const TExpToken& own = leftIsOwn ? *condition.left : *condition.right;
  const TExpToken& other = leftIsOwn ? *condition.right : *condition.left;
  // This rejects a condition when neither side is this source's column, or when both sides are.
  if (&SourceOf(own) != &source || &SourceOf(other) == &source) return std::nullopt;
  // The value is looked up as a key of this table: only between fields of one type.
  const TFieldDescriptor& ownField = source.cursor->Fields().Field(own.sourceField);
  const TFieldDescriptor& otherField = SourceOf(other).cursor->Fields().Field(other.sourceField);
  if (ownField.type != otherField.type || ownField.subtype != otherField.subtype) return std::nullopt;
  const TIndexFile& file = source.cursor->Table().IndexFile();
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= file.SecondaryIndexCount(); ++slot) {
    const std::span<const std::int16_t> keyFields = file.Descriptor(slot).KeyFieldNumbers();
    if (!keyFields.empty() && keyFields.front() == static_cast<std::int16_t>(own.sourceField)) {
      *value = &other;
      return slot;
    }
  }
  return std::nullopt;
}

// With order [a, b], a's 4 records and b's 5 records, and no index: cost = 4 + 4·5 = 24. If b's
// index serves the link, cost = 4 + 4·log2(7) ≈ 15.2.
double TSelectQuery::PlanCost(const std::vector<std::size_t>& order) const {
  // Rows of each level times what one probe of the next table costs: a key range when an
  // index serves a link, else a pass over its filtered records.
  const auto estimate = [this](std::size_t table) { return static_cast<double>(sources_[table]->cursor->RecordCount()); };
  double rows = estimate(order.front());
  double cost = rows;
  for (std::size_t level = 1; level < order.size(); ++level) {
    const std::size_t table = order[level];
    const TSource& source = *sources_[table];
    const double total = std::max(1.0, static_cast<double>(source.cursor->TotalRecordCount()));
    bool linked = false;
    bool indexed = false;
    for (const TPairCondition& pair : pairConditions_) {
      const std::size_t other = pair.first == table ? pair.second : pair.first;
      // A pair counts only if it involves this table and its other table sits at an earlier level.
      if ((pair.first != table && pair.second != table) ||
          std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(level), other) ==
              order.begin() + static_cast<std::ptrdiff_t>(level)) {
        continue;
      }
      linked = true;
      const TExpToken* value = nullptr;
      indexed = indexed || RangeIndexFor(source, *pair.node, &value).has_value();
    }
    cost += rows * (indexed ? std::log2(total + 2) : estimate(table));
    // A linked table keeps `rows` at least 1 and scales it by its filtered share of all records.
    // An unlinked table multiplies `rows` like a cartesian product.
    rows = linked ? std::max(1.0, rows * estimate(table) / total) : rows * estimate(table);
  }
  return cost;
}

// This is a flood fill from table 0 over the pair conditions, repeated until a pass reaches
// nothing new. Any table left unreached would join as a cartesian product.
bool TSelectQuery::AllTablesLinked() const {
  // Tables joined by their conditions, grown from the first one.
  std::vector<bool> reached(sources_.size(), false);
  reached[0] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (const TPairCondition& pair : pairConditions_) {
      if (reached[pair.first] != reached[pair.second]) {
        reached[pair.first] = reached[pair.second] = true;
        grew = true;
      }
    }
  }
  return std::ranges::all_of(reached, [](bool r) { return r; });
}

void TSelectQuery::OrderSources() {
  // Outer joins keep their order, and so does a cartesian product: its rows come with the
  // first table outermost.
  const bool outerJoins = std::ranges::any_of(sources_, [](const auto& s) { return s->preservedBy.has_value(); });
  if (!query_.noJoinOptimize && !outerJoins && sources_.size() > 1 && sources_.size() <= kMostTablesReordered &&
      AllTablesLinked()) {
    std::vector<std::size_t> candidate(sources_.size());
    for (std::size_t i = 0; i < candidate.size(); ++i) candidate[i] = i;
    // The search starts from the current order and only a strictly lower cost replaces it, so ties
    // keep that order. The candidates start from the identity order, so `next_permutation` visits
    // all n! orders.
    std::vector<std::size_t> best = order_;
    double bestCost = PlanCost(order_);
    do {
      const double cost = PlanCost(candidate);
      if (cost < bestCost) {
        bestCost = cost;
        best = candidate;
      }
    } while (std::ranges::next_permutation(candidate).found);
    order_ = best;
  }
  LinkSources();
  // Cached range records of an earlier run are dropped, so each run reads its ranges afresh.
  for (const auto& source : sources_) source->rangeRows = {};
  // The driver reads in the order the query asked for; driven tables through their ranges.
  for (std::size_t level = 0; level < order_.size(); ++level) {
    TSource& source = *sources_[order_[level]];
    const std::uint8_t slot =
        level == 0 ? orderIndex_.value_or(kPrimaryIndexSlot) : source.rangeIndex.value_or(kPrimaryIndexSlot);
    if (source.cursor->IndexSlot() != slot) {
      source.cursor->SetIndexByName(source.cursor->Table().IndexFile().Descriptor(slot).name);
    }
  }
}

// All link state is reset at every level, so running this again after reordering leaves nothing
// stale. An outer-joined table is driven by the table it preserves and uses every ON condition.
// Any other table collects each pair condition whose other table is already placed, and becomes a
// cartesian join if there are none. The first of its links that an index can serve sets the range.
void TSelectQuery::LinkSources() {
  for (std::size_t level = 0; level < order_.size(); ++level) {
    TSource& source = *sources_[order_[level]];
    source.linkConditions.clear();
    source.rangeIndex.reset();
    source.rangeValue = nullptr;
    source.link = TLinkKind::lkCartesian;
    source.driver = level == 0 ? order_[0] : order_[level - 1];
    if (level == 0) continue;
    const auto placed = [&](std::size_t table) {
      return std::find(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(level), table) !=
             order_.begin() + static_cast<std::ptrdiff_t>(level);
    };
    if (source.preservedBy) {
      source.link = TLinkKind::lkLeftOuter;
      source.driver = *source.preservedBy;
      source.linkConditions = source.outerConditions;
    } else {
      for (const TPairCondition& pair : pairConditions_) {
        const bool isFirst = pair.first == order_[level];
        const bool isSecond = pair.second == order_[level];
        if ((!isFirst && !isSecond) || !placed(isFirst ? pair.second : pair.first)) continue;
        // The driver is the other table of the first link found, not necessarily the level just
        // before.
        if (source.linkConditions.empty()) source.driver = isFirst ? pair.second : pair.first;
        source.link = TLinkKind::lkInner;
        source.linkConditions.push_back(pair.node);
      }
    }
    for (const TExpToken* condition : source.linkConditions) {
      const TExpToken* value = nullptr;
      if (const auto slot = RangeIndexFor(source, *condition, &value)) {
        source.rangeIndex = slot;
        source.rangeValue = value;
        break;
      }
    }
  }
}

// `IsTrue` must run first, because it is the evaluation that sets the operands' `isNull` flags
// read below. Scan conditions also go through this rule.
bool TSelectQuery::LinkHolds(TExpToken& condition) {
  if (!evaluator_->IsTrue(condition)) return false;
  // A column compared with another column never matches when either is NULL, as SQL users
  // expect of joins (IS NULL and comparisons with constants keep the usual rules).
  const bool columns = IsComparisonNode(condition) && IsSourceColumn(*condition.left) && IsSourceColumn(*condition.right);
  return !(columns && (condition.left->isNull || condition.right->isNull));
}

// Nothing is returned when the driving source is on its NULL row or its key column is NULL.
// Records of a key already seen come from `byKey` without touching the cursor. A key that is not
// kept is returned through `scratch`, which the next call for this source clears.
const std::vector<std::vector<std::uint8_t>>& TSelectQuery::RangeRows(TSource& source) {
  TRangeRows& kept = source.rangeRows;
  kept.scratch.clear();
  const TSource& from = SourceOf(*source.rangeValue);
  if (from.isNull) return kept.scratch;
  const TFieldValue value = from.cursor->Fields().GetField(source.rangeValue->sourceField, from.record);
  if (std::holds_alternative<std::monostate>(value)) return kept.scratch;
  const TFieldValue bounds[] = {value};
  std::vector<std::uint8_t> key = source.cursor->SearchKey(bounds);
  if (const auto found = kept.byKey.find(key); found != kept.byKey.end()) return found->second;
  TDataCursor& cursor = *source.cursor;
  cursor.SetRange(bounds, bounds);
  cursor.First();
  std::size_t bytes = 0;
  for (std::uint16_t code = cursor.GetCurrentRecord(source.record); code == 0; code = cursor.Next(source.record)) {
    kept.scratch.push_back(source.record);
    bytes += source.record.size();
  }
  // Driving rows repeat their keys: the records of a key are kept while they fit.
  if (kept.bytes + bytes > kRangeRowsBytes) return kept.scratch;
  kept.bytes += bytes;
  return kept.byKey.emplace(std::move(key), std::move(kept.scratch)).first->second;
}

// The result is false only when progress reporting aborted. A `visit` that returns false also ends
// the walk, yet still gives true and the final 100 report.
bool TSelectQuery::EnumerateCandidates(const std::function<bool()>& visit) {
  TWalk walk{.visit = visit, .total = sources_[order_.front()]->cursor->RecordCount()};
  Walk(0, walk);
  if (!walk.aborted && statement_.Progress() && walk.reported < 100) {
    bool ignored = false;
    // The abort answer of this final report is not used.
    statement_.Progress()(100, ignored);
  }
  return !walk.aborted;
}

// These are nested loops, one level per table in `order_`. A full candidate must pass every scan
// condition before `visit` sees it. A false result from any level unwinds every loop.
bool TSelectQuery::Walk(std::size_t level, TWalk& walk) {
  if (level == order_.size()) {
    for (TExpToken* condition : scanConditions_) {
      if (!LinkHolds(*condition)) return true;
    }
    return walk.visit();
  }
  TSource& source = *sources_[order_[level]];
  TDataCursor& cursor = *source.cursor;
  bool matched = false;
  // Offers the source's current record; false ends the walk.
  const auto offer = [&] {
    // `matched` is set once the links hold, even if deeper levels or scan conditions later reject
    // the row. So a LEFT JOIN gives its NULL row only when no record linked at all.
    if (!std::ranges::all_of(source.linkConditions, [this](TExpToken* c) { return LinkHolds(*c); })) return true;
    matched = true;
    return Walk(level + 1, walk);
  };
  if (level == 0) {
    cursor.First();
    for (std::uint16_t code = cursor.GetCurrentRecord(source.record); code == 0; code = cursor.Next(source.record)) {
      if (!offer()) return false;
      // Progress follows the driver's moves.
      if (ReportProgress(++walk.done, walk.total, walk.reported)) {
        walk.aborted = true;
        return false;
      }
    }
  } else if (source.rangeIndex) {
    for (const std::vector<std::uint8_t>& record : RangeRows(source)) {
      // The range record is copied into `source.record`, which is what conditions and deeper range
      // lookups read.
      source.record = record;
      if (!offer()) return false;
    }
  } else {
    cursor.First();
    for (std::uint16_t code = cursor.GetCurrentRecord(source.record); code == 0; code = cursor.Next(source.record)) {
      if (!offer()) return false;
    }
  }
  // For example, a's row "two" (Id 2) finds no b record, so b is walked once as NULL, giving
  // "two|NULL".
  if (matched || source.link != TLinkKind::lkLeftOuter) return true;
  source.isNull = true;
  const bool goOn = Walk(level + 1, walk);
  // The flag is cleared so the next driving row reads this source normally.
  source.isNull = false;
  return goOn;
}

}  // namespace kura
