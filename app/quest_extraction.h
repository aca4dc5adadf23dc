#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/digit_run.h"

namespace questlist {

// The values one record of the table Quest receives from one row of a quest page. HKinS,
// HRPS and Jyouken are already cut to their field sizes, because HKin, HRP and the verdict
// are derived from the stored values; the other strings are cut when they are stored.
struct QuestRow {
  std::string Level;
  std::string QName;
  std::string Basyo;
  std::string Jikan;
  std::string KKin;
  std::string HKinS;
  int32_t HKin = 0;
  std::string HRPS;
  int32_t HRP = 0;
  std::string Irai;
  std::string Jyouken;
  bool Dropped = false;  // the condition names net cafés: the row is not stored
};

// The quest rows of one page, in page order. `pageText` is the page's cp932 innerHTML
// with upper-case tag names: rows start at "<TR", cells are "<TD>" ... "</TD>". The
// first row (the header) is skipped; every further "<TR" yields one row of nine cells,
// so a row with a different number of cells shifts the rows after it.
std::vector<QuestRow> ExtractQuestRows(std::string_view pageText);

}  // namespace questlist
