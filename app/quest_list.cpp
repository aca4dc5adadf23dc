/*
 * Ties the quest table, the sorted query and its data source together, and runs the refill. Run
 * empties the table, extracts and stores every page's rows, then opens the query sorted by HRP.
 * TitleClick and OpenSorted re-sort the open query, and Finish closes and empties everything.
 */
#include "app/quest_list.h"

#include "app/quest_extraction.h"
#include "app/quest_query.h"
#include "app/quest_store.h"

namespace questlist {

// Only columns 0, 2, 4 and 6 sort; any other index, 1, 3, 5, 7 and 8 included, gives "".
std::string_view SortFieldOfColumn(std::int32_t column) {
  switch (column) {
    case 0: return "Level";
    case 2: return "QName";
    case 4: return "HKin";
    case 6: return "HRP";
    default: return "";
  }
}

TQuestList::TQuestList() {
  ConfigureQuestTable(quest_);
  ConfigureQuestQuery(data_);
  source_.SetDataSet(&data_);
}

TQuestList::~TQuestList() { source_.SetDataSet(nullptr); }

void TQuestList::Run(std::string_view site,
                     const std::function<std::string(const std::string& address)>& fetchPage) {
  // Set before the final OpenSorted, so every completed run ends sorted by HRP descending.
  sortDescending_ = true;
  // QData is closed first; if a later step throws, it stays closed.
  data_.Close();
  RestartQuestTable(quest_);
  for (const std::string_view path : kQuestPagePaths) {
    const std::vector<QuestRow> rows = ExtractQuestRows(fetchPage(std::string(site) + std::string(path)));
    StoreQuestRows(quest_, rows);
  }
  OpenSorted("HRP");
}

std::string TQuestList::CountText() { return std::to_string(quest_.RecordCount()) + "件"; }

bool TQuestList::TitleClick(std::int32_t column) {
  // The flip comes before the check, so an unsortable column still changes the direction used by
  // the next sortable click.
  sortDescending_ = !sortDescending_;
  const std::string_view field = SortFieldOfColumn(column);
  if (field.empty()) return false;
  OpenSorted(field);
  return true;
}

void TQuestList::OpenSorted(std::string_view fieldName) { questlist::OpenSorted(data_, fieldName, sortDescending_); }

void TQuestList::Finish() {
  data_.Close();
  quest_.SetActive(false);
  quest_.EmptyTable();
}

}  // namespace questlist
