/*
 * Runs each statement as its own engine query and writes SELECT results as text. Across Run calls,
 * the runner keeps whether a result was already written, so results are separated by exactly one
 * empty line.
 */
#include "tools/kura/sql_runner.h"

#include <vector>

#include "engine/sql/query_statement.h"
#include "platform/text/charset.h"
#include "tools/kura/cursor_text.h"
#include "tools/kura/strict_charset.h"

namespace kura::tool {
namespace {

constexpr std::string_view kEngineLineEnd = "\r\n";

// The plan text in UTF-8 with LF line ends.
std::string PlanLines(const std::string& cp932Plan) {
  std::string lines = platform::Cp932ToUtf8(cp932Plan);
  // Erasing the CR of each CR LF leaves the LF at the same index, where the next search resumes:
  // "a\r\nb" becomes "a\nb".
  for (std::size_t at = lines.find(kEngineLineEnd); at != std::string::npos; at = lines.find(kEngineLineEnd, at)) {
    lines.erase(at, 1);
  }
  return lines;
}

// The result columns as fields of the result cursor's records, named as the columns.
std::vector<TFieldDescriptor> CursorFieldsOf(const TQueryResult& result) {
  std::vector<TFieldDescriptor> fields;
  for (const TResultColumn& column : result.Columns()) {
    TFieldDescriptor& field = fields.emplace_back(column.field);
    // The column keeps the rest of its field descriptor but is read from the cursor's own field
    // number.
    field.number = column.cursorField;
  }
  return fields;
}

}  // namespace

TSqlRunner::TSqlRunner(TDataDirectory& directory, TSqlOptions options, std::ostream& out, std::ostream& err)
    : directory_(directory), options_(options), out_(out), err_(err) {}

void TSqlRunner::Run(const TScriptStatement& statement) {
  TQueryStatement query(directory_);
  query.SetRequestLive(options_.live);
  query.SetMaxRowCount(options_.maxRowCount);
  query.Prepare(statement.text, statement.line, statement.column);
  // Declared after the statement: a live result's cursor is the statement's.
  const TQueryResult result = query.Execute(nullptr, options_.plan);
  if (options_.plan) err_ << PlanLines(query.PlanText()) << '\n';
  // A statement without a result cursor writes nothing and leaves resultWritten_ as it was, so no
  // stray empty line stands for it.
  if (result.Cursor() == nullptr) return;
  if (resultWritten_) out_ << '\n';
  WriteCursorText(*result.Cursor(), CursorFieldsOf(result), out_);
  resultWritten_ = true;
}

void TSqlRunner::RunScript(std::string_view utf8Script) {
  // The whole script is converted before any statement runs, so a character cp932 lacks stops the
  // script before anything executes.
  const TSplitScript script = SplitScript(Utf8ToCp932Strictly(utf8Script));
  for (const TScriptStatement& statement : script.statements) Run(statement);
  if (script.rest) Run(*script.rest);
}

}  // namespace kura::tool
