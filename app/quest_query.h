#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kura_query.h"
#include "platform/dataset/field.h"

// The quest grid's query QData: its persistent fields, which fix the grid's columns, and
// the statements that show the table Quest sorted.
namespace questlist {

// One column of the grid: the persistent field of QData it shows, with its title (UTF-8
// here, cp932 as the field's display label), width in characters and alignment.
struct QuestColumn {
  std::string_view component;
  std::string_view field;
  // An integer field; otherwise a string field of `size` bytes.
  bool integer;
  std::int32_t size;
  std::string_view title;
  std::int32_t width;
  kura::platform::TAlignment alignment;
};

using kura::platform::TAlignment;
inline constexpr std::array<QuestColumn, 9> kQuestColumns = {{
    {"QDataLevel", "Level", false, 4, "LV", 3, TAlignment::taCenter},
    {"QDataJyouken", "Jyouken", false, 20, "条件", 20, TAlignment::taLeftJustify},
    {"QDataQName", "QName", false, 50, "クエスト名", 50, TAlignment::taLeftJustify},
    {"QDataBasyo", "Basyo", false, 20, "場所", 17, TAlignment::taLeftJustify},
    {"QDataHkin", "Hkin", true, 0, "報酬金", 6, TAlignment::taRightJustify},
    {"QDataHKinS", "HKinS", false, 16, "報酬金ALL", 16, TAlignment::taLeftJustify},
    {"QDataHRP", "HRP", true, 0, "HRP", 5, TAlignment::taRightJustify},
    {"QDataHRPS", "HRPS", false, 16, "HRP ALL", 12, TAlignment::taLeftJustify},
    {"QDataIrai", "Irai", false, 40, "依頼内容", 60, TAlignment::taLeftJustify},
}};

// QData's settings: the working directory's database, no row limit, the text "select *
// from Quest", and the persistent fields in column order. Requires an inactive query
// without fields.
void ConfigureQuestQuery(kura::TKuraQuery& query);

// The statement that shows Quest sorted by `fieldName` (none: "SELECT * FROM Quest"):
// "HRP" with Level as the second key, "Level" with HRP descending as the second key.
std::string SortStatement(std::string_view fieldName, bool descending);

// Closes the query, makes the sort statement its only line and opens it.
void OpenSorted(kura::TKuraQuery& query, std::string_view fieldName, bool descending);

}  // namespace questlist
