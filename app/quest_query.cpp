/*
 * Configures QData's persistent fields from kQuestColumns, in column order, and builds the
 * statements that reopen it sorted. OpenSorted replaces the query's text with SortStatement's
 * result.
 */
#include "app/quest_query.h"

#include <memory>

#include "platform/dataset/typed_fields.h"
#include "platform/text/charset.h"

namespace questlist {

void ConfigureQuestQuery(kura::TKuraQuery& query) {
  query.SetDatabaseName("");
  query.SetMaxRowCount(-1);
  query.SetSQL({"select * from Quest"});
  for (const QuestColumn& column : kQuestColumns) {
    std::unique_ptr<kura::platform::TField> field;
    if (column.integer) {
      field = std::make_unique<kura::platform::TIntegerField>();
    } else {
      field = std::make_unique<kura::platform::TStringField>();
      // Only string fields get a size; integer fields keep their default.
      field->SetSize(column.size);
    }
    field->SetFieldName(column.field);
    // Titles are written in UTF-8 and stored as cp932 labels.
    field->SetDisplayLabel(kura::platform::Utf8ToCp932(column.title));
    field->SetDisplayWidth(column.width);
    field->SetAlignment(column.alignment);
    query.AddField(std::move(field));
  }
}

std::string SortStatement(std::string_view fieldName, bool descending) {
  std::string statement = "SELECT * FROM Quest";
  if (fieldName.empty()) return statement;
  statement += " Order by ";
  statement += fieldName;
  // The second keys do not follow the direction: HRP always ties by ascending Level, and Level
  // always ties by descending HRP. For example, HRP descending gives "... Order by HRP DESC,
  // Level".
  if (fieldName == "HRP") return statement + (descending ? " DESC, Level" : ", Level");
  if (fieldName == "Level") return statement + (descending ? " DESC, HRP DESC" : ", HRP DESC");
  // Any other name is used as given, with no check against the columns.
  return statement + (descending ? " DESC" : "");
}

void OpenSorted(kura::TKuraQuery& query, std::string_view fieldName, bool descending) {
  query.Close();
  query.ClearSQL();
  query.AddSQL(SortStatement(fieldName, descending));
  query.Open();
}

}  // namespace questlist
