#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "components/kura_engine.h"
#include "components/kura_query.h"
#include "components/kura_table.h"
#include "platform/dataset/data_source.h"

// What the quest window and `questlist run` share: the table component DQuest, the sorted
// query QData with its data source DS, the sort direction, and the run that refills the
// table from the quest site.
namespace questlist {

// The quest pages under the site's address, in the order the run fetches them.
inline constexpr std::array<std::string_view, 11> kQuestPagePaths = {
    "/lanthor/quest/questkaisn_l.htm", "/lanthor/quest/questkaisk_l.htm",
    "/lanthor/quest/questkaihn_l.htm", "/lanthor/quest/questkaien_l.htm",
    "/lanthor/quest/questkaidf_l.htm", "/lanthor/quest/questkaita_l.htm",
    "/lanthor/quest/questkaift_l.htm", "/lanthor/quest/questkaisp_l.htm",
    "/lanthor/quest/questkaird_l.htm", "/lanthor/quest/questkaiwn_l.htm",
    "/lanthor/quest/questkaign_l.htm",
};

// The column titles that re-sort the grid, by column index: LV, クエスト名, 報酬金, HRP.
// Returns the field to sort by, or "" for a column that cannot be sorted.
std::string_view SortFieldOfColumn(std::int32_t column);

class TQuestList {
 public:
  // DQuest on the table "Quest" and QData with its persistent fields, both in the working
  // directory and inactive; DS shows QData.
  TQuestList();
  ~TQuestList();
  TQuestList(const TQuestList&) = delete;
  TQuestList& operator=(const TQuestList&) = delete;

  kura::TKuraTable& DQuest() noexcept { return quest_; }
  kura::TKuraQuery& QData() noexcept { return data_; }
  kura::platform::TDataSource& DS() noexcept { return source_; }
  bool SortDescending() const noexcept { return sortDescending_; }

  // The run: the direction set descending, QData closed, the table emptied, the rows of
  // every page (`fetchPage` gets "<site><path>" and returns the document text, cp932)
  // extracted and stored in page order, then QData opened sorted by HRP. An exception of
  // `fetchPage` or the components ends the run and leaves the rest undone.
  void Run(std::string_view site, const std::function<std::string(const std::string& address)>& fetchPage);

  // The record count of DQuest followed by "件" (UTF-8).
  std::string CountText();

  // A click on column `column`'s title: flips the direction, then re-sorts by the column's
  // field. Returns false, re-sorting nothing, for a column that cannot be sorted.
  bool TitleClick(std::int32_t column);

  // Opens QData again on the statement that sorts by `fieldName` in the current direction.
  void OpenSorted(std::string_view fieldName);

  // Leaves no quest behind: QData closed, DQuest inactive, the table emptied.
  void Finish();

 private:
  // The process's engine component, held while the components below need it.
  kura::TKuraEngineRef engine_;
  kura::TKuraTable quest_;
  kura::TKuraQuery data_;
  kura::platform::TDataSource source_;
  bool sortDescending_ = true;
};

}  // namespace questlist
