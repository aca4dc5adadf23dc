// Filters of a cursor: adding, removing, activating them, the visible records they leave
// and the sorted key list of a few visible records; what filters read of the table.
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/index_maintenance.h"
#include "engine/cursor/record_columns.h"
#include "engine/cursor/sorted_key_order.h"
#include "engine/cursor/visible_order.h"
#include "engine/expr/expression_parser.h"
#include "engine/expr/expression_verifier.h"
#include "engine/expr/filter_rewrite.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// AddFilter refuses a new filter once this many exist, whether they are active or not.
constexpr std::size_t kMaxFilters = 64;
// Names the kind of statement in parse and verify errors.
constexpr const char* kFilterStatement = "filter expression";

}  // namespace

// Created on first use and kept for the cursor's life, so every filter of the cursor shares one
// context.
TFilterContext& TDataCursor::FilterContext() {
  if (!filterContext_) {
    TDataEngine& engine = directory_.Engine();
    filterContext_ =
        std::make_unique<TFilterContext>(static_cast<TFilterTable&>(*this), engine.Errors(), engine.CustomFunctions());
  }
  return *filterContext_;
}

// Parses, verifies, rewrites and plans the text. Any error raises before InsertFilter, so a
// failing call stores nothing.
TFilter& TDataCursor::AddFilter(std::string_view expression, const TFilterOptions& options, bool late,
                                bool estimate) {
  RequireOpen();
  if (filters_.size() >= kMaxFilters) Raise(kErrTooManyFilters);
  TEngineErrors& errors = directory_.Engine().Errors();
  TExpressionParser parser(errors, kErrFilterError, kFilterStatement);
  parser.SetNames(directory_.DirectoryPath(), table_->TableName());
  const TCustomFunctions& functions = directory_.Engine().CustomFunctions();
  parser.SetHooks({.findFunction = [&](std::string_view name) { return functions.Find(name); }});
  parser.Load(expression);
  parser.NextToken();
  std::unique_ptr<TExpToken> tree = parser.ParseExpression(kFilterFlags);
  // Tokens left after a complete expression, as in "[Count] = 1 [Count]", make the whole text
  // invalid.
  if (!parser.AtEnd()) parser.RaiseInvalidExpression();
  TExpressionVerifier verifier(errors, kErrFilterError, kFilterStatement);
  verifier.SetNames(directory_.DirectoryPath(), table_->TableName());
  // Column names are resolved against this cursor's record fields.
  verifier.SetResolver([&](TExpToken& column) { return ResolveRecordColumn(*fields_, column); });
  verifier.Verify(tree, true, false);
  TFilterContext& context = FilterContext();
  auto filter = std::make_unique<TFilter>(
      RewriteFilter(*tree, context.Evaluator(),
                    {.partialCompare = options.partialCompare, .caseInsensitive = options.caseInsensitive}),
      late);
  Run([&] { filter->Plan(context, estimate); });
  return InsertFilter(std::move(filter));
}

// Adds a caller's condition tree rather than text. It installs the query hooks on the shared
// context, never treats '*' as a prefix match and never makes the filter late.
TFilter& TDataCursor::AddFilter(const TExpToken& condition, const TEvaluationHooks& hooks, bool estimate) {
  RequireOpen();
  if (filters_.size() >= kMaxFilters) Raise(kErrTooManyFilters);
  TFilterContext& context = FilterContext();
  context.SetQueryHooks(hooks);
  auto filter = std::make_unique<TFilter>(RewriteFilter(condition, context.Evaluator(), {.partialCompare = false}), false);
  Run([&] { filter->Plan(context, estimate); });
  return InsertFilter(std::move(filter));
}

TFilter& TDataCursor::AddFilter(TFilterCallback callback, bool late) {
  RequireOpen();
  if (filters_.size() >= kMaxFilters) Raise(kErrTooManyFilters);
  // An empty callback is refused with the same code as an invalid expression.
  if (!callback) Raise(kErrFilterError);
  return InsertFilter(std::make_unique<TFilter>(std::move(callback), late));
}

TFilter& TDataCursor::InsertFilter(std::unique_ptr<TFilter> filter) {
  // Late filters stay behind the others.
  const auto place = filter->Late() ? filters_.end()
                                    : std::ranges::find_if(filters_, [](const auto& f) { return f->Late(); });
  return **filters_.insert(place, std::move(filter));
}

// Raises kErrInvalidFilterHandle for a pointer this cursor does not hold, including one already
// removed.
std::vector<std::unique_ptr<TFilter>>::iterator TDataCursor::FindFilter(const TFilter* filter) {
  RequireOpen();
  const auto found = std::ranges::find_if(filters_, [&](const auto& f) { return f.get() == filter; });
  if (found == filters_.end()) Raise(kErrInvalidFilterHandle);
  return found;
}

void TDataCursor::RemoveFilter(TFilter* filter) {
  // A null filter removes every filter.
  if (filter == nullptr) {
    RequireOpen();
    filters_.clear();
  } else {
    filters_.erase(FindFilter(filter));
  }
  UpdateAfterFilterChange();
}

void TDataCursor::UpdateAfterFilterChange() {
  // Late filters tested only what the filters before them kept: theirs change with them.
  staleFilters_.clear();
  for (const auto& filter : filters_) {
    // A late filter at olFull is answered by an index without reading records, so earlier filters
    // do not narrow it and it needs no new evaluation.
    if (filter->Late() && filter->Level() != TOptimizeLevel::olFull) staleFilters_.push_back(filter.get());
  }
  Run([&] {
    // false evaluates only the stale filters; Resynchronise then runs against the new visible
    // records.
    EvaluateFilters(false);
    Resynchronise();
  });
}

void TDataCursor::ActivateFilter(TFilter* filter) {
  // An unknown handle raises before any flag changes; null targets every filter.
  if (filter != nullptr) FindFilter(filter);
  RequireOpen();
  std::vector<TFilter*> activated;
  for (const auto& each : filters_) {
    if (filter != nullptr && each.get() != filter) continue;
    // Only the filters this call switches on are remembered, so a failure leaves already active
    // filters active.
    if (!each->Active()) activated.push_back(each.get());
    each->SetActive(true);
    // Every targeted filter is evaluated again, even one that was already active.
    staleFilters_.push_back(each.get());
  }
  try {
    Run([&] {
      EvaluateFilters(false);
      Resynchronise();
    });
  } catch (...) {
    // The activation did not happen; the cursor shows what it showed before.
    for (TFilter* failed : activated) failed->SetActive(false);
    staleFilters_.clear();
    throw;
  }
}

void TDataCursor::DeactivateFilter(TFilter* filter) {
  if (filter != nullptr) FindFilter(filter);
  RequireOpen();
  for (const auto& each : filters_) {
    if (filter == nullptr || each.get() == filter) each->SetActive(false);
  }
  UpdateAfterFilterChange();
}

// all forces every active filter to be evaluated; otherwise only stale filters, and late ones
// after an evaluated filter, are redone.
void TDataCursor::EvaluateFilters(bool all) {
  const bool anyActive = std::ranges::any_of(filters_, [](const auto& f) { return f->Active(); });
  // An index order with no active filter needs no bitmap, so the cursor goes back to walking the
  // index alone.
  if (indexOrder_ != nullptr && !anyActive) {
    bitmapMode_ = false;
    sortedOrder_.reset();
    visibleOrder_.reset();
    staleFilters_.clear();
    return;
  }
  // Nothing the cursor moves by changes until every result is there: a failed evaluation
  // leaves the cursor as it was.
  const auto started = std::chrono::steady_clock::now();
  TFilterContext& context = FilterContext();
  context.ForgetLive();
  // Every slot, unless a range limits them: conditions an index answers need no list of
  // the live records, and the others exclude deleted slots as they read them.
  TRecordsBitmap start(SlotCount());
  // The start set is the range's records, or every slot while a filter is active. The live records
  // are used only in natural order with no active filter, because an index order without filters
  // returned above.
  if (RangeActive()) {
    indexOrder_->Index().Tree().CollectRange(*indexOrder_->Range(), start);
  } else if (anyActive) {
    start.SetAll();
  } else {
    start.Assign(context.Live());
  }
  TRecordsBitmap passed = start;
  bool earlierEvaluated = false;
  for (const auto& filter : filters_) {
    if (!filter->Active()) continue;
    // A late filter that no index fully answers tests only what earlier filters passed, so it must
    // be redone whenever an earlier one was.
    const bool narrowsPassed = filter->Late() && filter->Level() != TOptimizeLevel::olFull;
    if (all || std::ranges::find(staleFilters_, filter.get()) != staleFilters_.end() ||
        (narrowsPassed && earlierEvaluated)) {
      // For [Count] = 3 followed by a late callback, the callback reads only the ten records the
      // first filter passed.
      filter->Evaluate(context, narrowsPassed ? passed : start);
      earlierEvaluated = true;
    }
    // Each result is intersected, whether it was evaluated now or kept from an earlier call.
    passed.IntersectWith(filter->Result());
  }
  staleFilters_.clear();
  // The visible records change only after every filter has succeeded, so an exception above leaves
  // the old set in place.
  bitmapMode_ = true;
  visibleRecords_.Assign(passed);
  filterTime_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  SelectVisibleOrder();
}

void TDataCursor::SelectVisibleOrder() {
  sortedOrder_.reset();
  visibleOrder_.reset();
  if (indexOrder_ == nullptr) return;
  visibleOrder_ = std::make_unique<TVisibleOrder>(*indexOrder_, visibleRecords_);
  MakeSortedKeyList();
}

void TDataCursor::MakeSortedKeyList() {
  sortedOrder_.reset();
  const std::uint32_t total = LiveCount();
  const auto visible = static_cast<std::uint64_t>(visibleRecords_.CountSet());
  const std::uint64_t threshold = directory_.Engine().TableFilterIndexThreshhold();
  // The list is built only without a range and when visible records are at most threshold percent
  // of live ones. With threshold 1 and 1000 live records, that allows up to 10; no live records
  // means no list.
  if (RangeActive() || total == 0 || visible * 100 > threshold * total) return;
  std::vector<TSortedKeyOrder::TEntry> entries;
  // Reads each visible record to compute its key in the current index and pairs that key with the
  // slot.
  for (std::int32_t slot = 0; visibleRecords_.FindNext(slot);) {
    const auto record = static_cast<std::uint32_t>(slot);
    entries.push_back({.key = indexOrder_->Index().KeyOf(ReadSlot(record, {})), .record = record});
  }
  sortedOrder_ = std::make_unique<TSortedKeyOrder>(*indexOrder_, std::move(entries));
}

// --- What filters read of the table ---

std::span<const std::unique_ptr<TTableIndex>> TDataCursor::Indexes() { return indexes_->Current(); }

std::int32_t TDataCursor::SlotCount() { return static_cast<std::int32_t>(table_->DataFile().SlotCount()); }

// The slots found in the primary index between its lowest and highest keys are the live records.
void TDataCursor::CollectLive(TRecordsBitmap& records) {
  TTableIndex& primary = *Indexes().front();
  const TKeyLayout& layout = primary.Layout();
  primary.Tree().CollectRange({.low = layout.LowestKey(), .high = layout.HighestKey()}, records);
}

// Read from the table header rather than counted.
std::uint32_t TDataCursor::LiveCount() { return table_->Header().recordCount; }

void TDataCursor::ReadCandidates(const TRecordsBitmap& candidates, const TCandidateVisitor& visit) {
  // The slots go to the data file in batches, which it reads in windows around them.
  constexpr std::size_t kBatch = 4096;
  TDataFile& dataFile = table_->DataFile();
  const std::size_t recordSize = fields_->RecordSize();
  candidateRecord_.assign(fields_->InMemoryRecordSize(), 0);
  std::vector<std::uint32_t> batch;
  for (std::int32_t slot = 0;;) {
    batch.clear();
    while (batch.size() < kBatch && candidates.FindNext(slot)) batch.push_back(static_cast<std::uint32_t>(slot));
    if (batch.empty()) return;
    const bool read = dataFile.ScanSlots(batch, [&](std::uint32_t number, std::span<const std::uint8_t> bytes) {
      // A slot shorter than a record is handed to visit as empty.
      if (bytes.size() < recordSize) {
        visit(number, {});
        return;
      }
      std::copy_n(bytes.begin(), recordSize, candidateRecord_.begin());
      fields_->RecomputeFields(candidateRecord_);
      // Records for which Passes is false are also handed over empty.
      visit(number, Passes(candidateRecord_) ? std::span<const std::uint8_t>(candidateRecord_)
                                             : std::span<const std::uint8_t>());
    });
    // Another user's commit: the operation starts again with the table as it is now.
    if (!read) throw ETableChanged();
  }
}

// Returns the blob bytes of the field unchanged, as a string.
std::string TDataCursor::ReadMemo(std::uint16_t fieldNumber, std::span<const std::uint8_t> record) {
  const TBytes bytes = ReadBlobValue(fieldNumber, record);
  return {bytes.begin(), bytes.end()};
}

}  // namespace kura
