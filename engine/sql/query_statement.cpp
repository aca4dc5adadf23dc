/*
 * Prepares and runs one SQL statement. Prepare builds a parser tied to the directory's database
 * name and custom functions, and records each placeholder node as parsing meets it. It then parses
 * the text into a TDataQuery, builds and checks a TSelectQuery over it, and copies out its kind,
 * liveness and star flag. Execute writes fresh values into the recorded placeholder nodes, times
 * the select query's Run and records its row count. A plan is collected through PlanLine only
 * while the flag that Execute sets is on.
 */
#include "engine/sql/query_statement.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/sql/select_query.h"
#include "engine/sql/statement_parser.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/tables/data_engine.h"

namespace kura {
namespace {

constexpr std::size_t kPlanWidth = 80;
constexpr const char* kUnnamedStatement = "SQL statement";

}  // namespace

TQueryStatement::TQueryStatement(TDataDirectory& directory) : directory_(directory) {}

// Members are destroyed in reverse order: the runner and its cursors before the tree.
TQueryStatement::~TQueryStatement() = default;

TEngineErrors& TQueryStatement::Errors() const { return directory_.Engine().Errors(); }

// Before Prepare there is no parser, so the fixed text is returned; the static keeps the returned
// reference valid.
const std::string& TQueryStatement::StatementName() const {
  static const std::string unnamed = kUnnamedStatement;
  return parser_ ? parser_->StatementName() : unnamed;
}

std::string TQueryStatement::SourceText(const TExpToken& node) const {
  // A node with no source range (end not past start), or a statement without a parser, falls back
  // to the node's own text.
  if (!parser_ || node.sourceEnd <= node.sourceStart) return node.text;
  return std::string(parser_->TextBetween(node.sourceStart, node.sourceEnd));
}

void TQueryStatement::Prepare(std::string_view text, std::int32_t startLine, std::int32_t startColumn) {
  // parser_ is set before parsing starts, so a Prepare that raised cannot be repeated, and
  // prepared_ stays false so Execute refuses too.
  if (parser_) throw std::logic_error("a statement is prepared once");
  parser_ = std::make_unique<TExpressionParser>(Errors(), kErrSqlParse, kUnnamedStatement);
  parser_->SetNames(directory_.DatabaseName(), "");
  const TCustomFunctions& functions = directory_.Engine().CustomFunctions();
  // Placeholders are recorded in order of appearance; BindParameters later writes each value into
  // these nodes through the stored pointers.
  parser_->SetHooks({.findFunction = [&functions](std::string_view name) { return functions.Find(name); },
                     .addParameter = [this](TExpToken& parameter) { parameters_.push_back(&parameter); }});
  parser_->Load(text, startLine, startColumn);
  parser_->NextToken();
  parameters_.clear();
  query_ = std::make_unique<TDataQuery>(nullptr, TQueryContext::qcStatement);
  ParseStatement(*parser_, *query_);
  // Copied before the select query is built and checked, so a later SetRequestLive does not change
  // an already prepared statement.
  query_->requestLive = requestLive_;
  select_ = std::make_unique<TSelectQuery>(*this, *query_);
  select_->Check();
  kind_ = query_->kind;
  live_ = select_->Live();
  starQuery_ = query_->starQuery;
  // Set only after parsing and Check both return, so any error along the way leaves the statement
  // unexecutable.
  prepared_ = true;
}

void TQueryStatement::BindParameters(const std::vector<TParameterValue>& values) {
  // The count must match exactly; a mismatch throws before any node is changed.
  if (values.size() != parameters_.size()) {
    throw std::invalid_argument("a value for each parameter of the statement");
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TParameterValue& value = values[i];
    TExpToken& node = *parameters_[i];
    node.dataType = value.dataType;
    node.subtype = value.subtype;
    node.size = value.size;
    node.scale = value.scale;
    node.isNull = !value.present;
    // An absent value makes the node NULL but still takes the caller's type, size and scale.
    if (!value.present) continue;
    // Texts (Strings and Memos) keep a terminating zero after their bytes.
    const bool text = value.dataType == kTypeString || (value.dataType == kTypeBlob && value.subtype == kSubtypeMemo);
    // One byte more than given, so a String passed without its zero still ends in one. "ab" (2
    // bytes) becomes "ab\0" and size 3; "ab\0" (3 bytes) becomes "ab\0\0", and strlen still gives
    // size 3.
    node.SetValueCapacity(value.bytes.size() + 1);
    std::memcpy(node.Value().data(), value.bytes.data(), value.bytes.size());
    node.Value()[value.bytes.size()] = 0;
    if (text) node.size = static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(node.Value().data())) + 1);
  }
}

TQueryResult TQueryStatement::Execute(const std::vector<TParameterValue>* parameters, bool planWanted) {
  if (!prepared_) throw std::logic_error("the statement is not prepared");
  if (parameters != nullptr) BindParameters(*parameters);
  // Set before Run so that the PlanLine calls made while the runner works see this execution's
  // choice.
  planWanted_ = planWanted;
  planLines_.clear();
  const auto started = std::chrono::steady_clock::now();
  TQueryResult result = select_->Run();
  // Only Run is timed, in seconds as a double; binding is left out.
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  executionTime_ = elapsed.count();
  rowsAffected_ = select_->RowsAffected();
  return result;
}

void TQueryStatement::PlanLine(std::string_view text) {
  if (!planWanted_) return;
  // The do-while adds one empty line for empty text; 170 characters give lines of 80, 80 and 10.
  do {
    planLines_.emplace_back(text.substr(0, kPlanWidth));
    text.remove_prefix(std::min(text.size(), kPlanWidth));
  } while (!text.empty());
}

std::string TQueryStatement::PlanText() const {
  std::string text;
  // CR LF goes between lines only, with none after the last.
  for (std::size_t i = 0; i < planLines_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += planLines_[i];
  }
  return text;
}

void TQueryStatement::RaiseExecution(const std::string& text) const {
  Errors().RaiseEngineError(kErrSqlExecution, {.database = directory_.DatabaseName(), .message = text});
}

}  // namespace kura
