// Checking a SELECT: its source table, result columns, ordering, grouping and HAVING, the
// index that gives its order, and whether its result can be live.
#include <algorithm>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/record_columns.h"
#include "engine/expr/custom_function_call.h"
#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/select_query.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// These are base names of hidden fields: HiddenField appends the result column's number, so an AVG
// in result column 3 gets the count field "Sys__Avg__Count3".
constexpr std::string_view kAvgCountName = "Sys__Avg__Count";
constexpr std::string_view kStdDevCountName = "Sys__StdDev__Count";
constexpr std::string_view kStdDevSumName = "Sys__StdDev__Sum";

// Nodes that carry a sub-query are excluded, because they resolve to a sub-query's first result
// column and not to a source field.
bool IsColumn(const TExpToken& node) { return node.kind == TNodeKind::nkColumn && !node.subQuery; }

// Calls `visit` for every aggregate call of the tree (not below one: aggregates don't nest).
template <typename Visit>
void ForEachAggregate(std::unique_ptr<TExpToken>& node, Visit&& visit) {
  // The node is passed as an owning reference so that `visit` can replace a whole call subtree in
  // place; ResolveColumns swaps in a placeholder and CheckHaving swaps in a column reference.
  if (!node) return;
  if (AggregateKindOf(*node) != TAggregateKind::akNone) {
    // The walk returns after the visit: the node may already have been replaced, and an
    // aggregate's own arguments are never walked.
    visit(node);
    return;
  }
  ForEachAggregate(node->left, visit);
  ForEachAggregate(node->right, visit);
  for (auto& argument : node->arguments) ForEachAggregate(argument, visit);
}

// Whether a column is read outside every aggregate call.
bool ReadsColumnOutsideAggregates(const TExpToken& node) {
  // Stopping at an aggregate means COUNT(x) + 1 reads no column outside, while a + SUM(b) does
  // because of `a`.
  if (AggregateKindOf(node) != TAggregateKind::akNone) return false;
  if (IsColumn(node)) return true;
  if (node.left && ReadsColumnOutsideAggregates(*node.left)) return true;
  if (node.right && ReadsColumnOutsideAggregates(*node.right)) return true;
  return std::ranges::any_of(node.arguments, [](const auto& argument) { return ReadsColumnOutsideAggregates(*argument); });
}

// This matches an untyped NULL literal, which the select list rejects as a column expression.
bool IsBareNull(const TExpToken& node) {
  return node.kind == TNodeKind::nkConstant && IsUntyped(node) && SameNameIgnoringCase(node.text, "NULL");
}

// The hidden field's name is the base name plus the result column number; its number is assigned
// by position when the result table is defined.
TFieldDescriptor HiddenField(std::string_view name, std::uint16_t column, std::uint8_t type) {
  TFieldDescriptor field;
  field.name = std::string(name) + std::to_string(column);
  field.type = type;
  field.hidden = true;
  return field;
}

}  // namespace

// Only references are stored, so the statement and the query must outlive this object.
TSelectQuery::TSelectQuery(TQueryStatement& statement, TDataQuery& query) : statement_(statement), query_(query) {}

TSelectQuery::~TSelectQuery() = default;

void TSelectQuery::RaiseAt(const std::string& message, std::int32_t line, std::int32_t column) const {
  // Every check error is raised as kErrSqlParse, with the statement name appended to the message;
  // limit errors pass line and column 0.
  statement_.Errors().RaiseEngineError(
      kErrSqlParse, {.database = statement_.Directory().DatabaseName(),
                     .message = message + " in " + statement_.StatementName(), .line = line, .column = column});
}

// Sub-queries and set members are checked first, so their result columns exist when this query
// resolves sub-query columns and compares member column counts.
void TSelectQuery::Check() {
  for (const std::shared_ptr<TDataQuery>& sub : query_.subQueries) {
    subQueries_.push_back(std::make_unique<TSelectQuery>(statement_, *sub));
    subQueries_.back()->Check();
  }
  for (const std::unique_ptr<TDataQuery>& member : query_.setMembers) {
    members_.push_back(std::make_unique<TSelectQuery>(statement_, *member));
    members_.back()->Check();
  }
  evaluator_ = std::make_unique<TExpressionEvaluator>(statement_.Errors());
  // An identity query gets one integer column, "Identity", and returns before any source is
  // opened.
  if (query_.identityQuery) {
    TColumnPlan identity;
    identity.field.name = "Identity";
    identity.field.type = kTypeInteger;
    identity.field.number = 1;
    columns_.push_back(identity);
    return;
  }
  // The order of these steps matters. Resolvers read sources_, so sources open first.
  // CheckOrderAndGroups needs columns_ and distinct_. DecideLive reads orderIndex_, so
  // FindOrderIndex must run before it.
  OpenSources();
  ResolveColumns();
  CheckOrderAndGroups();
  CheckHaving();
  FindOrderIndex();
  DecideLive();
  TExpressionVerifier verifier(statement_.Errors(), kErrSqlParse, statement_.StatementName());
  verifier.SetNames(statement_.Directory().DatabaseName(), "");
  verifier.SetResolver([this](TExpToken& column) { return ResolveSourceColumn(column); });
  // Join and WHERE conditions are verified against source columns only after the select list is
  // resolved.
  for (TJoinExpression& join : query_.joins) verifier.Verify(join.condition, true, true);
  if (query_.where) verifier.Verify(query_.where, true, true);
  DecomposeConditions();
}

void TSelectQuery::OpenSources() {
  for (TSourceTable& table : query_.sourceTables) OpenSource(table);
  const TRecordFields& first = sources_.front()->cursor->Fields();
  // The query's locale is used if it has one; otherwise the first source table's locale applies.
  evaluator_->SetLocale(query_.locale.value_or(first.LocaleId()));
  evaluator_->SetRowSource([this](TExpToken& column) {
    // While readsResultRow_ is set, columns are read from row_ in the result layout and not from
    // the source records.
    if (readsResultRow_) {
      // HAVING reads finished rows before they are written: no BLOB of theirs is stored yet.
      LoadRecordColumn(*resultFields_, row_, column, [](std::uint16_t, std::span<const std::uint8_t>) { return std::string(); });
      return;
    }
    TSource& source = SourceOf(column);
    // A source marked isNull yields NULL for each of its columns.
    if (source.isNull) {
      PutNull(column);
      return;
    }
    LoadRecordColumn(source.cursor->Fields(), source.record, column,
                     [&source](std::uint16_t field, std::span<const std::uint8_t> record) {
                       // BLOB values are read through the source cursor and copied byte for byte
                       // into a string.
                       const TBytes bytes = source.cursor->ReadBlobValue(field, record);
                       return std::string(bytes.begin(), bytes.end());
                     });
  });
  evaluator_->SetHooks(EvaluationHooks());
}

void TSelectQuery::OpenSource(TSourceTable& table) {
  auto source = std::make_unique<TSource>();
  source->table = &table;
  TDataDirectory* directory = &statement_.Directory();
  std::string name = table.tableName;
  // A "database\table" name opens the database part through the session and keeps the rest;
  // "Sales\Orders" opens table Orders in database Sales. The split is at the first backslash.
  if (const std::size_t slash = name.find('\\'); slash != std::string::npos) {
    directory = &directory->Session().OpenDatabase(name.substr(0, slash));
    name = name.substr(slash + 1);
  }
  source->cursor = std::make_unique<TDataCursor>(*directory);
  // The table is opened read-only unless a live result was requested.
  source->cursor->OpenCursor(name, {.exclusive = table.exclusive, .readOnly = !query_.requestLive});
  // The record buffer is zero-filled to the table's record size.
  source->record.assign(source->cursor->RecordSize(), 0);
  sources_.push_back(std::move(source));
}

std::size_t TSelectQuery::SourceIndexOf(const TExpToken& column) const {
  // With a single source, every column belongs to it whatever its correlation name.
  if (sources_.size() == 1) return 0;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    // Correlation names are compared case-insensitively; when no source matches, an execution
    // error is raised.
    if (SameNameIgnoringCase(sources_[i]->table->correlationName, column.correlationName)) return i;
  }
  statement_.RaiseExecution("Internal error: cannot validate table correlation names involved in join");
}

TSelectQuery::TSource& TSelectQuery::SourceOf(const TExpToken& column) const {
  return *sources_[SourceIndexOf(column)];
}

TEvaluationHooks TSelectQuery::EvaluationHooks() {
  TEvaluationHooks hooks;
  hooks.subQueryContains = [this](TExpToken& node, const TExpToken& value) {
    // The IN test is delegated to the checked sub-query that matches this node.
    return SubQueryFor(node).Contains(value);
  };
  // The named table must be open in the statement's database (a source of a query).
  hooks.lastAutoInc = [this](std::string_view table) -> std::optional<std::int64_t> {
    // The value is the last auto-increment value stored in the open table's header.
    const TDataTable* open = statement_.Directory().FindOpenTable(table);
    if (open == nullptr) statement_.RaiseExecution("Illegal use of LASTAUTOINC() or IDENT_CURRENT() functions");
    return open->Header().lastAutoIncValue;
  };
  // Every column of a statement has its correlation name.
  hooks.callCustom = [&functions = statement_.Directory().Engine().CustomFunctions()](TExpToken& call) {
    return CallCustomFunction(functions, call, "");
  };
  return hooks;
}

TSelectQuery& TSelectQuery::SubQueryFor(const TExpToken& node) const {
  for (std::size_t i = 0; i < query_.subQueries.size(); ++i) {
    // Sub-queries are matched by pointer identity, and Check filled subQueries_ in the same order
    // as query_.subQueries, so index i refers to the same sub-query in both.
    if (query_.subQueries[i].get() == node.subQuery.get()) return *subQueries_[i];
  }
  statement_.RaiseExecution("Internal error: unknown sub-query");
}

bool TSelectQuery::ResolveSourceColumn(TExpToken& column) {
  if (column.subQuery) {
    // A sub-query column takes its type, subtype, size and scale from the sub-query's first result
    // column.
    const TFieldDescriptor& first = SubQueryFor(column).Columns().front().field;
    column.dataType = first.type;
    column.subtype = first.subtype;
    column.size = DerivedPhysicalSize(first);
    column.scale = first.scale;
    return true;
  }
  // A named table, else the first table (in FROM order) that has such a field.
  for (const auto& source : sources_) {
    const std::string& correlation = source->table->correlationName;
    // A qualified column skips the tables with other correlation names.
    if (!column.correlationName.empty() && !SameNameIgnoringCase(column.correlationName, correlation)) continue;
    if (!ResolveRecordColumn(source->cursor->Fields(), column)) continue;
    // On success the correlation name is filled in, so SourceIndexOf later finds the column's
    // table even for an unqualified name.
    column.correlationName = correlation;
    return true;
  }
  return false;
}

void TSelectQuery::ResolveColumns() {
  TExpressionVerifier verifier(statement_.Errors(), kErrSqlParse, statement_.StatementName());
  verifier.SetNames(statement_.Directory().DatabaseName(), "");
  verifier.SetResolver([this](TExpToken& column) { return ResolveSourceColumn(column); });
  bool hasAggregates = false;
  bool hasNonAggregates = false;
  const TResultField* firstNonAggregate = nullptr;

  // Builds the plan for a column copied straight from a source field. It records the table index,
  // the field number and an origin "correlation.field", which ResultColumnOf matches against ORDER
  // BY and GROUP BY names.
  const auto plain = [&](std::size_t table, std::uint16_t field) {
    const TFieldDescriptor& source = sources_[table]->cursor->Fields().Field(field);
    TColumnPlan column;
    column.field = CopiedField(source);
    column.sourceTable = table;
    column.sourceField = source.number;
    column.origin = sources_[table]->table->correlationName + "." + source.name;
    return column;
  };

  for (TResultField& item : query_.resultFields) {
    // A star may not have an alias. It expands either every table or only the named one, skips
    // hidden fields, and checks each name against the columns already added.
    if (item.star) {
      if (item.alias) RaiseAt("Invalid use of column correlation name " + item.alias->text, item.alias->line, item.alias->column);
      const std::string& named = item.expression->correlationName;
      bool matched = false;
      for (std::size_t table = 0; table < sources_.size(); ++table) {
        if (!named.empty() && !SameNameIgnoringCase(named, sources_[table]->table->correlationName)) continue;
        matched = true;
        for (const TFieldDescriptor& field : sources_[table]->cursor->Fields().Fields()) {
          if (field.hidden) continue;
          columns_.push_back(plain(table, field.number));
          columns_.back().field.name = UniqueColumnName(field.name, std::span(columns_).first(columns_.size() - 1));
        }
      }
      if (!matched) RaiseAt("Expected column name but instead found " + item.expression->text, item.line, item.column);
      hasNonAggregates = true;
      if (firstNonAggregate == nullptr) firstNonAggregate = &item;
      continue;
    }
    if (IsBareNull(*item.expression)) RaiseAt("Invalid column expression", item.line, item.column);
    verifier.Verify(item.expression, false, true);
    TColumnPlan column;
    // This is the 1-based result column this item takes; it is recorded in an aggregate term when
    // the item is an aggregate.
    const std::uint16_t position = static_cast<std::uint16_t>(columns_.size() + 1);
    TExpToken& node = *item.expression;
    const TAggregateKind top = AggregateKindOf(node);
    // Three cases follow: a bare column, an item that is a whole aggregate call, and an expression
    // that may hold aggregates inside.
    if (IsColumn(node) && top == TAggregateKind::akNone) {
      column = plain(SourceIndexOf(node), node.sourceField);
      hasNonAggregates = true;
      if (firstNonAggregate == nullptr) firstNonAggregate = &item;
    } else if (top != TAggregateKind::akNone) {
      hasAggregates = true;
      // Columns that are not whole aggregates are told apart later by a negative aggregate index.
      column.aggregate = static_cast<std::int32_t>(aggregates_.size());
      const TExpToken& argument = *node.arguments.front();
      // countStar marks COUNT(*), recognised by an argument whose column name is "*".
      aggregates_.push_back({.call = &node, .kind = top, .countStar = argument.columnName == "*", .resultColumn = position});
      if (!ComputedField(node, column.field)) {
        RaiseAt("Maximum field size (512) exceeded for column expression " + item.text, item.line, item.column);
      }
    } else {
      if (ReadsColumnOutsideAggregates(node)) {
        hasNonAggregates = true;
        if (firstNonAggregate == nullptr) firstNonAggregate = &item;
      }
      // Each inner aggregate is detached into its term and replaced by a constant placeholder with
      // the same type and text. SUM(a) / 2 becomes placeholder / 2, and the term owns SUM(a) and
      // keeps a pointer to the placeholder.
      ForEachAggregate(item.expression, [&](std::unique_ptr<TExpToken>& call) {
        hasAggregates = true;
        column.aggregateExpression = true;
        auto placeholder = std::make_unique<TExpToken>();
        placeholder->kind = TNodeKind::nkConstant;
        placeholder->TakeTypeOf(*call);
        placeholder->text = call->text;
        TAggregateTerm term{.call = call.get(),
                            .kind = AggregateKindOf(*call),
                            .countStar = call->arguments.front()->columnName == "*",
                            .placeholder = placeholder.get()};
        term.detached = std::move(call);
        call = std::move(placeholder);
        aggregates_.push_back(std::move(term));
      });
      column.expression = item.expression.get();
      if (!ComputedField(node, column.field)) {
        RaiseAt("Maximum field size (512) exceeded for column expression " + item.text, item.line, item.column);
      }
    }
    const std::string alias = item.alias ? item.alias->columnName : std::string();
    // The name comes from the alias or the item via BaseColumnName, and is checked against the
    // earlier columns.
    column.field.name = UniqueColumnName(BaseColumnName(item, alias), columns_);
    columns_.push_back(std::move(column));
  }
  if (columns_.size() > kMaxResultColumns) RaiseAt("Maximum number of columns (1024) exceeded", 0, 0);
  // Star expansion can add several columns per item, so all columns are renumbered 1..n here, and
  // any BLOB column is noted.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    columns_[i].field.number = static_cast<std::uint16_t>(i + 1);
    if (IsBlobType(columns_[i].field.type)) hasBlobColumns_ = true;
  }

  // Mixing aggregates and plain columns without GROUP BY is rejected at the first plain item;
  // SELECT a, COUNT(*) FROM t fails here.
  if (hasAggregates && hasNonAggregates && query_.groupBy.empty()) {
    RaiseAt("Invalid use of aggregate function(s), the necessary GROUP BY clause is missing", firstNonAggregate->line,
            firstNonAggregate->column);
  }
  // With only aggregates and no GROUP BY, the whole input is one group, as in SELECT COUNT(*) FROM
  // t. DISTINCT is ignored when GROUP BY is present.
  singleGroup_ = hasAggregates && !hasNonAggregates && query_.groupBy.empty();
  grouped_ = singleGroup_ || !query_.groupBy.empty();
  distinct_ = query_.distinct && query_.groupBy.empty();
  hasAggregateExpressions_ = std::ranges::any_of(columns_, [](const TColumnPlan& c) { return c.aggregateExpression; });

  const TResultField& first = query_.resultFields.front();
  // A query in sub-query context may return only one column.
  if (query_.Context() == TQueryContext::qcSubQuery && columns_.size() > 1) {
    RaiseAt("The number of columns in an IN sub-query cannot be more than 1", first.line, first.column);
  }
  for (const auto& member : members_) {
    if (member->Columns().size() != columns_.size()) {
      const TResultField& memberFirst = member->query_.resultFields.front();
      RaiseAt("The number of columns in queries involved in a UNION, INTERSECT, or EXCEPT operation must match",
              memberFirst.line, memberFirst.column);
    }
    const TSetOperation operation = member->query_.setOperation;
    const bool all = operation == TSetOperation::soUnionAll || operation == TSetOperation::soIntersectAll ||
                     operation == TSetOperation::soExceptAll;
    // Without ALL, a set operation is refused when either side has BLOB columns.
    if (!all && (hasBlobColumns_ || member->hasBlobColumns_)) {
      RaiseAt("You cannot perform a UNION, INTERSECT, or EXCEPT operation without the ALL clause on queries "
              "containing BLOB columns",
              first.line, first.column);
    }
  }
}

std::uint16_t TSelectQuery::ResultColumnOf(const TOrderItem& item, bool orderBy) {
  // Returns the 1-based result column for an ORDER BY or GROUP BY item. An integer constant is a
  // position: with three columns, 2 gives 2, while 0, 4 or a non-integer constant raise an error.
  const TExpToken& node = *item.expression;
  const std::string clause = orderBy ? "ORDER BY" : "GROUP BY";
  std::uint16_t found = 0;
  if (node.kind == TNodeKind::nkConstant) {
    // A result column position is a whole number; anything else names no column.
    const bool whole = node.dataType == kTypeInteger || node.dataType == kTypeSmallInt || node.dataType == kTypeWord ||
                       node.dataType == kTypeLargeInt;
    const std::int64_t number = whole && !node.isNull ? IntegerOf(node) : 0;
    if (number < 1 || number > static_cast<std::int64_t>(columns_.size())) {
      RaiseAt("Expected column number but instead found " + node.text, node.line, node.column);
    }
    found = static_cast<std::uint16_t>(number);
    if (IsBlobType(columns_[found - 1].field.type)) RaiseAt("Invalid " + clause + " BLOB column number", node.line, node.column);
    return found;
  }
  const bool qualified = !node.correlationName.empty();
  // Unqualified names match result column names, aliases included, before any origin is tried;
  // qualified names go straight to origins.
  for (std::size_t i = 0; i < columns_.size() && found == 0; ++i) {
    if (!qualified && SameNameIgnoringCase(columns_[i].field.name, node.columnName)) found = static_cast<std::uint16_t>(i + 1);
  }
  for (std::size_t i = 0; i < columns_.size() && found == 0; ++i) {
    const std::string& origin = columns_[i].origin;
    const std::size_t dot = origin.find('.');
    // Computed columns have no origin and can only be found by their result name.
    if (dot == std::string::npos) continue;
    const bool sameTable = !qualified || SameNameIgnoringCase(origin.substr(0, dot), node.correlationName);
    if (sameTable && SameNameIgnoringCase(origin.substr(dot + 1), node.columnName)) found = static_cast<std::uint16_t>(i + 1);
  }
  if (found == 0) RaiseAt("Expected column name but instead found " + node.text, node.line, node.column);
  // A BLOB result column cannot be used for ordering or grouping.
  if (IsBlobType(columns_[found - 1].field.type)) RaiseAt("Invalid " + clause + " BLOB column name", node.line, node.column);
  return found;
}

void TSelectQuery::CheckOrderAndGroups() {
  if (query_.orderBy.size() > kMaxResultColumns) RaiseAt("Maximum number of ORDER BY columns (1024) exceeded", 0, 0);
  if (query_.groupBy.size() > kMaxResultColumns) RaiseAt("Maximum number of GROUP BY columns (1024) exceeded", 0, 0);
  if (distinct_ && columns_.size() > kMaxResultColumns) RaiseAt("Maximum number of DISTINCT columns (1024) exceeded", 0, 0);
  if (distinct_ && hasBlobColumns_) {
    const TResultField& first = query_.resultFields.front();
    RaiseAt("Invalid DISTINCT BLOB column", first.line, first.column);
  }
  for (const TOrderItem& item : query_.orderBy) {
    orderColumns_.push_back(ResultColumnOf(item, true));
    // Ordering by a computed column, which has no source field, rules out an index order.
    if (columns_[orderColumns_.back() - 1].sourceField == 0) orderByComputed_ = true;
  }
  for (const TOrderItem& item : query_.groupBy) groupColumns_.push_back(ResultColumnOf(item, false));

  // Hidden fields follow the result columns.
  std::uint16_t next = static_cast<std::uint16_t>(columns_.size() + 1);
  for (TColumnPlan& column : columns_) {
    if (column.aggregate < 0) continue;
    const TAggregateKind kind = aggregates_[column.aggregate].kind;
    if (kind == TAggregateKind::akAvg) {
      column.hiddenCount = next++;
      hiddenFields_.push_back(HiddenField(kAvgCountName, column.field.number, kTypeInteger));
    } else if (kind == TAggregateKind::akStdDev) {
      column.hiddenCount = next++;
      hiddenFields_.push_back(HiddenField(kStdDevCountName, column.field.number, kTypeInteger));
      column.hiddenSum = next++;
      hiddenFields_.push_back(HiddenField(kStdDevSumName, column.field.number, kTypeFloat));
    }
  }
}

void TSelectQuery::CheckHaving() {
  if (!query_.having) return;
  // Aggregates of HAVING stand for the select list's equal calls: result columns.
  ForEachAggregate(query_.having, [&](std::unique_ptr<TExpToken>& call) {
    const auto same = std::ranges::find_if(columns_, [&](const TColumnPlan& column) {
      // Calls are matched by exact text, so HAVING COUNT(*) > 1 needs COUNT(*) spelled the same
      // way in the select list.
      return column.aggregate >= 0 && aggregates_[column.aggregate].call->text == call->text;
    });
    if (same == columns_.end()) {
      RaiseAt("Expression in HAVING clause not found in source columns", call->line, call->column);
    }
    auto reference = std::make_unique<TExpToken>();
    reference->kind = TNodeKind::nkColumn;
    reference->columnName = same->field.name;
    reference->text = call->text;
    reference->line = call->line;
    reference->column = call->column;
    // The aggregate is replaced by a reference to that result column, keeping its text and
    // position for error reports.
    call = std::move(reference);
  });
  TExpressionVerifier verifier(statement_.Errors(), kErrSqlParse, statement_.StatementName());
  verifier.SetNames(statement_.Directory().DatabaseName(), "");
  // HAVING names resolve only against result columns, and the sourceField becomes the result field
  // number, which the row source reads from row_.
  verifier.SetResolver([this](TExpToken& column) {
    for (const TColumnPlan& plan : columns_) {
      if (!SameNameIgnoringCase(plan.field.name, column.columnName)) continue;
      column.sourceField = plan.field.number;
      column.dataType = plan.field.type;
      column.subtype = plan.field.subtype;
      column.size = DerivedPhysicalSize(plan.field);
      column.scale = plan.field.scale;
      return true;
    }
    return false;
  });
  verifier.Verify(query_.having, true, true);
}

void TSelectQuery::FindOrderIndex() {
  // An index order is considered only for a single table ordered by plain columns, with no set
  // operation.
  if (orderColumns_.empty() || sources_.size() > 1 || orderByComputed_ || query_.setOperation != TSetOperation::soNone || !members_.empty()) {
    return;
  }
  // Only the first ORDER BY item's implicit flag is consulted.
  const bool implicit = query_.orderBy.front().implicit;
  const TRecordFields& fields = sources_.front()->cursor->Fields();
  bool anyText = false;
  for (const std::uint16_t column : orderColumns_) {
    anyText = anyText || fields.Field(columns_[column - 1].sourceField).type == kTypeString;
  }
  const TIndexFile& file = sources_.front()->cursor->Table().IndexFile();
  // Slots are tried from the primary index through the last secondary, and the first match wins.
  // ORDER BY b DESC, a matches an index whose first two key fields are b descending and a
  // ascending; extra key fields are allowed.
  for (std::uint8_t slot = kPrimaryIndexSlot; slot <= file.SecondaryIndexCount(); ++slot) {
    const TIndexDescriptor& descriptor = file.Descriptor(slot);
    const std::span<const std::int16_t> keyFields = descriptor.KeyFieldNumbers();
    if (keyFields.size() < orderColumns_.size()) continue;
    bool leads = true;
    for (std::size_t i = 0; i < orderColumns_.size() && leads; ++i) {
      leads = keyFields[i] == static_cast<std::int16_t>(columns_[orderColumns_[i] - 1].sourceField) &&
              descriptor.fieldDescending[i] == query_.orderBy[i].descending;
    }
    if (!leads) continue;
    // Case sensitivity must agree with NOCASE only when a string column is ordered and the order
    // is explicit.
    if (anyText && !implicit && descriptor.caseInsensitive != query_.orderByNoCase) continue;
    orderIndex_ = slot;
    return;
  }
}

void TSelectQuery::DecideLive() {
  // A live result needs one table, no INTO, DISTINCT, grouping, HAVING or TOP (top below 0), no
  // set operation or sub-queries, any ordering served by an index, and every column taken straight
  // from a source field.
  const bool computed = std::ranges::any_of(columns_, [](const TColumnPlan& c) { return c.sourceField == 0; });
  live_ = query_.requestLive && sources_.size() == 1 && query_.intoTable.empty() && !distinct_ && !grouped_ && !query_.having &&
          (orderColumns_.empty() || orderIndex_.has_value()) && query_.top < 0 && members_.empty() &&
          query_.setOperation == TSetOperation::soNone && subQueries_.empty() && !computed;
}

}  // namespace kura
