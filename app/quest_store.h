#pragma once

#include <span>

#include "app/quest_extraction.h"
#include "components/kura_table.h"

// How the window keeps the quest rows in its table component DQuest (the table Quest of
// the working directory): the calls it makes, in the order it makes them.
namespace questlist {

// DQuest's settings: the table "Quest" with an empty database name (the process's current
// working directory), display labels not taken from the table.
void ConfigureQuestTable(kura::TKuraTable& quest);

// The start of a run: DQuest inactive, the table emptied, DQuest active again.
void RestartQuestTable(kura::TKuraTable& quest);

// The rows of one page in page order: each is appended, given its values by field name
// (Level, QName, Basyo, Jikan, KKin, HKinS as text, HKin as an integer, HRPS as text, HRP
// as an integer, Irai, Jyouken as text), then cancelled when dropped and posted otherwise.
void StoreQuestRows(kura::TKuraTable& quest, std::span<const QuestRow> rows);

}  // namespace questlist
