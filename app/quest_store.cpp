/*
 * Sets up the Quest table component and writes extracted rows into it. RestartQuestTable has to
 * run before StoreQuestRows in a run, so the table is empty and active when rows are appended.
 */
#include "app/quest_store.h"

namespace questlist {

void ConfigureQuestTable(kura::TKuraTable& quest) {
  quest.SetTableName("Quest");
  quest.SetDatabaseName("");
  quest.SetAutoDisplayLabels(false);
}

void RestartQuestTable(kura::TKuraTable& quest) {
  // The table is emptied while DQuest is inactive; if emptying throws, DQuest stays inactive.
  quest.SetActive(false);
  quest.EmptyTable();
  quest.SetActive(true);
}

void StoreQuestRows(kura::TKuraTable& quest, std::span<const QuestRow> rows) {
  for (const QuestRow& row : rows) {
    // Dropped rows are appended and filled too; Cancel discards the new record, so only posted
    // rows are stored.
    quest.Append();
    quest.FieldByName("Level").SetAsString(row.Level);
    quest.FieldByName("QName").SetAsString(row.QName);
    quest.FieldByName("Basyo").SetAsString(row.Basyo);
    quest.FieldByName("Jikan").SetAsString(row.Jikan);
    quest.FieldByName("KKin").SetAsString(row.KKin);
    quest.FieldByName("HKinS").SetAsString(row.HKinS);
    quest.FieldByName("HKin").SetAsInteger(row.HKin);
    quest.FieldByName("HRPS").SetAsString(row.HRPS);
    quest.FieldByName("HRP").SetAsInteger(row.HRP);
    quest.FieldByName("Irai").SetAsString(row.Irai);
    quest.FieldByName("Jyouken").SetAsString(row.Jyouken);
    if (row.Dropped) {
      quest.Cancel();
    } else {
      quest.Post();
    }
  }
}

}  // namespace questlist
