/*
 * A query dataset that runs an SQL script of one or more statements. SetSQL joins the lines into
 * one script, and TakeStatement cuts the next statement from next_, optionally rebuilding the
 * parameters from its placeholders. RunScript prepares and executes the statements in turn;
 * OnQueryError decides how an error goes on, and the last result with a cursor is kept.
 * CreateCursor hands that cursor to the dataset, which borrows it when it is live. Placeholder
 * values come from the parameters, or from fields of the same name in an active master dataset.
 */
#include "components/kura_query.h"

#include <algorithm>

#include "components/kura_database.h"
#include "components/query_parameters.h"
#include "engine/common/component_error_texts.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"

namespace kura {
namespace {

// The lines of a plan text (joined with CR LF).
void AppendPlanLines(std::vector<std::string>& plan, std::string_view text) {
  // E.g. "A\r\nB" gives "A" and "B"; a trailing CR LF adds no empty line, since the text is then
  // empty.
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    plan.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
}

}  // namespace

TKuraQuery::~TKuraQuery() {
  try {
    Close();
    Unprepare();
  } catch (const std::exception&) {
    // The statements and the database use end whatever closing reported.
    FreeStatements();
  }
}

void TKuraQuery::SetSQL(std::vector<std::string> lines) {
  // The same lines change nothing, so the prepared statement and any result are kept.
  if (lines == sql_) return;
  // The prepared statement belongs to the old text, so it is dropped before the text changes.
  Close();
  Unprepare();
  sql_ = std::move(lines);
  SQLChanged();
}

void TKuraQuery::AddSQL(std::string_view line) {
  // A copy is changed, so that SetSQL can compare the new lines with the current ones.
  std::vector<std::string> lines = sql_;
  lines.emplace_back(line);
  SetSQL(std::move(lines));
}

void TKuraQuery::SQLChanged() {
  script_.clear();
  // The lines are joined with '\n', so the statements keep their line positions in the script.
  for (std::size_t i = 0; i < sql_.size(); ++i) {
    if (i > 0) script_ += '\n';
    script_ += sql_[i];
  }
  // Parsing starts again at the script's first statement.
  next_ = {};
  TakeStatement(paramCheck_);
}

void TKuraQuery::TakeStatement(bool collect) {
  // The start is kept so that preparing can report line and column, and so that a retry can cut
  // the same statement again.
  statementStart_ = next_;
  statement_ = CutStatement(script_, next_);
  next_ = statement_.next;
  if (!collect) return;
  TKuraParams params;
  for (const std::string& name : statement_.placeholderNames) {
    // Empty placeholder names are skipped, and a repeated name gives one parameter.
    if (name.empty() || params.FindParam(name) != nullptr) continue;
    const TKuraParam* old = params_.FindParam(name);
    // The type carries over from an old parameter of that name; its value carries over only if it
    // was bound.
    TKuraParam& param = params.CreateParam(name, old != nullptr ? old->DataType() : platform::TFieldType::ftUnknown);
    if (old != nullptr && old->Bound()) param.SetValue(old->Value());
  }
  params_ = std::move(params);
}

void TKuraQuery::SetDataSource(platform::TDataSource* source) {
  // A query cannot be its own master.
  if (source != nullptr && source->DataSet() == this) platform::RaiseDatabaseError(kMsgCircularDataLinks);
  masterLink_.SetDataSource(source);
}

void TKuraQuery::RequireInactive() const {
  if (Active()) platform::RaiseDatabaseError(platform::kMsgDataSetOpen);
}

void TKuraQuery::SetRequestLive(bool live) {
  if (live == requestLive_) return;
  // Only allowed while closed; the prepared statement is dropped because it was set up with the
  // old flag.
  RequireInactive();
  Unprepare();
  requestLive_ = live;
}

void TKuraQuery::SetMaxRowCount(std::int32_t count) {
  maxRowCount_ = count;
  // The limit also goes to a statement that is already prepared.
  if (prepared_) prepared_->SetMaxRowCount(count);
}

void TKuraQuery::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  RequireInactive();
  readOnly_ = readOnly;
}

void TKuraQuery::Prepare() {
  RequireInactive();
  if (prepared_) return;
  // The flag is set before preparing and cleared again if preparing fails.
  SetDBFlag(kUseCursor, true);
  try {
    PrepareStatement();
  } catch (...) {
    SetDBFlag(kUseCursor, false);
    throw;
  }
}

void TKuraQuery::PrepareStatement() {
  if (statement_.empty) platform::RaiseDatabaseError(kMsgNoSqlStatement);
  auto statement = std::make_shared<TQueryStatement>(Database().Directory());
  statement->SetRequestLive(requestLive_);
  statement->SetMaxRowCount(maxRowCount_);
  // A statement that fails to prepare is freed with its error.
  statement->Prepare(statement_.text, statementStart_.line, statementStart_.column);
  prepared_ = std::move(statement);
}

void TKuraQuery::Unprepare() {
  FreeStatements();
  // While the dataset is open its cursor is still in use, so the flag stays set.
  if (!Active()) SetDBFlag(kUseCursor, false);
}

void TKuraQuery::FreeStatements() noexcept {
  result_.reset();
  resultStatement_.reset();
  prepared_.reset();
}

void TKuraQuery::DatabaseReleasing() noexcept { FreeStatements(); }

void TKuraQuery::ExecSQL() {
  RequireInactive();
  SetDBFlag(kUseCursor, true);
  try {
    RunScript();
  } catch (...) {
    SetDBFlag(kUseCursor, false);
    throw;
  }
  // A statement that left a cursor opens the dataset; otherwise the flag is cleared because
  // nothing uses it.
  if (result_) {
    Open();
  } else {
    SetDBFlag(kUseCursor, false);
  }
}

TDataSetCursor TKuraQuery::CreateCursor() {
  if (sql_.empty()) platform::RaiseDatabaseError(kMsgNoSqlStatement);
  // A result left by ExecSQL is used as it is; otherwise the script runs now.
  if (!result_) RunScript();
  // No statement produced a cursor, so the dataset gets none.
  if (!result_) return nullptr;
  TQueryResult result = std::move(*result_);
  result_.reset();
  // A live cursor stays owned by its result, and resultStatement_ keeps the statement alive until
  // DestroyCursor; any other cursor passes to the dataset.
  if (resultLive_) return TDataSetCursor(result.Cursor(), TCursorRelease::Borrowed());
  return TDataSetCursor(result.ReleaseCursor().release());
}

void TKuraQuery::DestroyCursor() {
  TKuraDBDataSet::DestroyCursor();
  resultStatement_.reset();
}

bool TKuraQuery::GetCanModify() const { return resultLive_ && !readOnly_; }

void TKuraQuery::RunScript() {
  // The totals add up over every statement of the script.
  rowsAffected_ = 0;
  executionTime_ = 0;
  result_.reset();
  resultStatement_.reset();
  bool several = false;
  // A script of several statements starts again at its first afterwards, error or not.
  const auto restart = [&] {
    if (!several) return;
    prepared_.reset();
    next_ = {};
    TakeStatement(paramCheck_);
  };
  for (;;) {
    try {
      RunStatement();
    } catch (const std::exception& error) {
      // With no handler the error passes on unchanged.
      if (!OnQueryError) {
        restart();
        throw;
      }
      // Unless the handler changes it, the action stays abort, which ends the script with EAbort.
      TAbortAction action = TAbortAction::aaAbort;
      OnQueryError(*this, error, action);
      if (action == TAbortAction::aaAbort) {
        restart();
        throw platform::EAbort();
      }
      if (action == TAbortAction::aaRetry) {
        // Retry cuts the same statement again without collecting parameters, and prepares it anew.
        next_ = statementStart_;
        TakeStatement(false);
        prepared_.reset();
        continue;
      }
    }
    if (AfterExecute) AfterExecute(*this);
    // The loop ends at the end of the script, or when what remains holds no statement.
    if (next_.offset >= script_.size()) break;
    TakeStatement(paramCheck_);
    if (statement_.empty) break;
    several = true;
    // Each later statement needs its own preparation.
    prepared_.reset();
  }
  // A read-only cursor also makes the query read-only.
  if (result_ && result_->Cursor()->ReadOnly()) readOnly_ = true;
  restart();
}

void TKuraQuery::RunStatement() {
  if (!prepared_) PrepareStatement();
  TQueryStatement& statement = *prepared_;
  if (OnQueryProgress) {
    // The percentage is clamped to 0..100, so 130 is reported as 100.
    statement.SetProgress([this](std::int32_t percent, bool& abort) {
      OnQueryProgress(*this, static_cast<std::uint16_t>(std::clamp(percent, 0, 100)), abort);
    });
  }
  // OnGetParams is called only for a statement that has placeholders.
  if (!statement_.placeholderNames.empty() && OnGetParams) OnGetParams(*this);
  if (BeforeExecute) BeforeExecute(*this);
  plan_.clear();
  const std::vector<TParameterValue> values = PlaceholderValues();
  TQueryResult result = statement.Execute(&values, generatePlan_);
  // The progress callback captures this query, so it is removed once the statement has run.
  statement.SetProgress({});
  rowsAffected_ += statement.RowsAffected();
  executionTime_ += statement.ExecutionTime();
  AppendPlanLines(plan_, statement.PlanText());
  // Only a statement with a cursor replaces the result, so a later statement without one leaves
  // the earlier result in place.
  if (result.Cursor() != nullptr) {
    resultLive_ = result.Live();
    result_ = std::move(result);
    resultStatement_ = prepared_;
  }
}

std::vector<TParameterValue> TKuraQuery::PlaceholderValues() {
  platform::TDataSet* master = masterLink_.DataSet();
  if (master != nullptr && master->Active()) {
    for (std::size_t i = 0; i < params_.Count(); ++i) {
      TKuraParam& param = params_[i];
      // Unbound parameters take the master field of the same name; bound ones keep their value.
      platform::TField* field = param.Bound() ? nullptr : master->FindField(param.Name());
      if (field == nullptr) continue;
      if (param.DataType() == platform::TFieldType::ftUnknown) param.SetDataType(field->DataType());
      param.SetValue(field->AsVariant());
      // SetValue marks the parameter bound, so it is reset here to let the next run read the
      // master again.
      param.SetBound(false);
    }
  }
  std::vector<TParameterValue> values;
  for (const std::string& name : statement_.placeholderNames) {
    const TKuraParam* param = name.empty() ? nullptr : params_.FindParam(name);
    // A placeholder with no name or no parameter gets a default value.
    values.push_back(param != nullptr ? EngineParameterValue(*param) : TParameterValue{});
  }
  return values;
}

}  // namespace kura
