#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/safe_object.h"
#include "engine/cursor/data_cursor.h"
#include "engine/expr/expression_parser.h"
#include "engine/expr/expression_verifier.h"
#include "engine/sql/data_query.h"
#include "engine/sql/query_result.h"

// One SQL statement of a database directory: prepared once from its text, executed any
// number of times with fresh parameter values.
namespace kura {

class TSelectQuery;

// The value of one ? placeholder: its type as the caller describes it and its bytes in the
// native field encoding (a String's text with or without its terminating zero).
struct TParameterValue {
  std::uint8_t dataType = 0;
  std::uint8_t subtype = 0;
  std::int32_t size = 0;
  std::uint8_t scale = 0;
  bool present = false;
  std::vector<std::uint8_t> bytes{};
};

// Progress of row production: the percentage done; setting `abort` ends it, keeping the
// rows produced so far.
using TQueryProgress = std::function<void(std::int32_t percent, bool& abort)>;

class TQueryStatement : public TSafeObject {
 public:
  // `directory` must outlive the statement; table names without a path resolve in it.
  explicit TQueryStatement(TDataDirectory& directory);
  // Closes the source tables and releases what execution opened; a canned result handed
  // out stays with its holder.
  ~TQueryStatement();
  TQueryStatement(const TQueryStatement&) = delete;
  TQueryStatement& operator=(const TQueryStatement&) = delete;

  TDataDirectory& Directory() const noexcept { return directory_; }
  TEngineErrors& Errors() const;

  // Read by the next Prepare; only a SELECT uses them.
  void SetRequestLive(bool live) noexcept { requestLive_ = live; }
  bool RequestLive() const noexcept { return requestLive_; }
  // -1: no limit. Also read by a prepared statement's next execution.
  void SetMaxRowCount(std::int32_t count) noexcept { maxRowCount_ = count; }
  std::int32_t MaxRowCount() const noexcept { return maxRowCount_; }
  void SetProgress(TQueryProgress progress) { progress_ = std::move(progress); }

  // Parses and checks one statement whose text starts at `startLine` and `startColumn` of
  // the caller's script: 11949 with the line and column on any error, after which the
  // statement cannot be executed. A prepared statement is not prepared again.
  void Prepare(std::string_view text, std::int32_t startLine = 1, std::int32_t startColumn = 1);
  bool Prepared() const noexcept { return prepared_; }

  // Runs the prepared statement with a value for each placeholder (none given: the values
  // of the last execution, NULL at first). A SELECT returns its result; the plan text is
  // collected when asked.
  TQueryResult Execute(const std::vector<TParameterValue>* parameters = nullptr, bool planWanted = false);

  // --- What prepare and execute publish
  TStatementKind Kind() const noexcept { return kind_; }
  bool Live() const noexcept { return live_; }
  bool StarQuery() const noexcept { return starQuery_; }
  std::uint32_t ParameterCount() const noexcept { return static_cast<std::uint32_t>(parameters_.size()); }
  // The placeholders in order of appearance, typed by the check where it could tell.
  const std::vector<TExpToken*>& Parameters() const noexcept { return parameters_; }
  const std::string& TableName() const noexcept { return tableName_; }
  std::int32_t RowsAffected() const noexcept { return rowsAffected_; }
  double ExecutionTime() const noexcept { return executionTime_; }
  // The plan of the last execution that asked for one, lines joined with CR LF.
  std::string PlanText() const;

  // --- For the query runners
  // Appends a plan line, wrapped at 80 characters; only while a plan is wanted.
  void PlanLine(std::string_view text);
  bool PlanWanted() const noexcept { return planWanted_; }
  // "SELECT SQL statement" and the like: what every message of the statement ends with.
  const std::string& StatementName() const;
  // The text of a parsed node as the statement wrote it.
  std::string SourceText(const TExpToken& node) const;
  const TQueryProgress& Progress() const noexcept { return progress_; }
  // Raises 11950 "SQL execution error - <text>".
  [[noreturn]] void RaiseExecution(const std::string& text) const;

 private:
  void BindParameters(const std::vector<TParameterValue>& values);

  TDataDirectory& directory_;
  bool requestLive_ = false;
  std::int32_t maxRowCount_ = -1;
  TQueryProgress progress_;

  std::unique_ptr<TExpressionParser> parser_;
  std::unique_ptr<TDataQuery> query_;
  std::unique_ptr<TSelectQuery> select_;
  std::vector<TExpToken*> parameters_;
  bool prepared_ = false;

  TStatementKind kind_ = TStatementKind::skNone;
  bool live_ = false;
  bool starQuery_ = false;
  std::string tableName_;
  std::int32_t rowsAffected_ = 0;
  double executionTime_ = 0;
  bool planWanted_ = false;
  std::vector<std::string> planLines_;
};

}  // namespace kura
