#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/kura_db_data_set.h"
#include "components/kura_params.h"
#include "components/query_script.h"
#include "platform/dataset/data_link.h"
#include "engine/sql/query_statement.h"

namespace kura {

// What a query error handler decides: go on with the next statement, run the failed one
// again, or end the whole run quietly.
enum class TAbortAction : std::uint8_t { aaContinue, aaRetry, aaAbort };

class TKuraQuery;
using TQueryNotifyEvent = std::function<void(TKuraQuery& sender)>;
// Progress of a statement in percent; setting `abort` stops it.
using TQueryProgressEvent = std::function<void(TKuraQuery& sender, std::uint16_t percentDone, bool& abort)>;
using TQueryErrorEvent = std::function<void(TKuraQuery& sender, const std::exception& error, TAbortAction& action)>;

// The query component: SQL text against a database, a script of statements separated by
// ";" run one by one, with named parameters (":name") bound to the placeholders; the
// result of the last SELECT is the dataset (live when asked for and possible, else a
// read-only copy).
class TKuraQuery : public TKuraDBDataSet {
 public:
  TKuraQuery() = default;
  ~TKuraQuery() override;

  // --- The text. A change closes and unprepares the query and takes its first statement
  // (with its parameters, when ParamCheck is on).
  const std::vector<std::string>& SQL() const noexcept { return sql_; }
  void SetSQL(std::vector<std::string> lines);
  void ClearSQL() { SetSQL({}); }
  void AddSQL(std::string_view line);
  // The statement to run next, with "?" for each parameter.
  const std::string& StatementText() const noexcept { return statement_.text; }

  // --- Parameters, one per name in order of first appearance.
  TKuraParams& Params() noexcept { return params_; }
  // None of that name (any case) raises "パラメータ '%s' が見つかりません".
  TKuraParam& ParamByName(std::string_view name) const { return params_.ParamByName(name); }
  bool ParamCheck() const noexcept { return paramCheck_; }
  void SetParamCheck(bool check) noexcept { paramCheck_ = check; }
  // A master whose current record gives the value of each parameter without one (its
  // field of the same name). A source leading back to the query raises "Circular data
  // links are not allowed".
  platform::TDataSource* DataSource() const noexcept { return masterLink_.DataSource(); }
  void SetDataSource(platform::TDataSource* source);

  // --- How statements run
  bool RequestLive() const noexcept { return requestLive_; }
  void SetRequestLive(bool live);
  // -1: no limit. Also applies to a prepared statement.
  std::int32_t MaxRowCount() const noexcept { return maxRowCount_; }
  void SetMaxRowCount(std::int32_t count);
  // Only while inactive; set by the open when the result cannot be changed.
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly);
  bool GeneratePlan() const noexcept { return generatePlan_; }
  void SetGeneratePlan(bool generate) noexcept { generatePlan_ = generate; }

  // Prepares the current statement in the database; needs an inactive query. An empty
  // statement raises "No SQL statement available"; a statement that fails to prepare is
  // freed before the error goes on.
  void Prepare();
  void Unprepare();
  bool Prepared() const noexcept { return prepared_ != nullptr; }
  // Runs the whole script; needs an inactive query. When the last statement was a SELECT
  // the query opens on its result.
  void ExecSQL();

  // --- What the last run published
  // The plans of its statements (with GeneratePlan), line by line.
  const std::vector<std::string>& Plan() const noexcept { return plan_; }
  std::int32_t RowsAffected() const noexcept { return rowsAffected_; }
  // In seconds.
  double ExecutionTime() const noexcept { return executionTime_; }

  TQueryProgressEvent OnQueryProgress;
  TQueryNotifyEvent OnGetParams;
  TQueryNotifyEvent BeforeExecute;
  TQueryNotifyEvent AfterExecute;
  // A statement failed: the handler decides what follows (the action starts as aaAbort,
  // which ends the run with the silent platform::EAbort); without a handler the error goes
  // on.
  TQueryErrorEvent OnQueryError;

 protected:
  TDataSetCursor CreateCursor() override;
  void DestroyCursor() override;
  bool GetCanModify() const override;
  void DatabaseReleasing() noexcept override;

 private:
  void SQLChanged();
  // Cuts the statement at the script position; with `collect`, Params becomes the
  // statement's parameters (values kept by name).
  void TakeStatement(bool collect);
  void RequireInactive() const;
  // Makes a statement of the current text in the database (which must be in use).
  void PrepareStatement();
  // Runs every statement from the current one; the last SELECT's result is kept.
  void RunScript();
  // Prepares, binds and executes the current statement.
  void RunStatement();
  // The parameters' values for the placeholders, the master's where a parameter has none.
  std::vector<TParameterValue> PlaceholderValues();
  void FreeStatements() noexcept;

  std::vector<std::string> sql_;
  // The lines joined; where the current statement was cut from, the statement, and where
  // the next one starts.
  std::string script_;
  TScriptPosition statementStart_;
  TCutStatement statement_;
  TScriptPosition next_;
  TKuraParams params_;
  bool paramCheck_ = true;
  // Follows the master's source, which may end before the query.
  platform::TDataLink masterLink_;
  bool requestLive_ = false;
  std::int32_t maxRowCount_ = -1;
  bool readOnly_ = false;
  bool generatePlan_ = false;

  std::shared_ptr<TQueryStatement> prepared_;
  // The statement whose result the dataset shows (a live result is its source table's
  // cursor, which the statement owns), and that result until the dataset opens on it.
  std::shared_ptr<TQueryStatement> resultStatement_;
  std::optional<TQueryResult> result_;
  bool resultLive_ = false;

  std::vector<std::string> plan_;
  std::int32_t rowsAffected_ = 0;
  double executionTime_ = 0;
};

}  // namespace kura
