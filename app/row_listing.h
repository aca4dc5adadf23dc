#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/cell_colour.h"
#include "app/quest_extraction.h"

namespace questlist {

// What the colour rule compares a row with: the player's HR and the day.
struct ColourReference {
  int32_t ownHR = 0;
  std::chrono::year_month_day today;
};

// The UTF-8 text of a cp932 value with backslash, tab, CR and LF written \\, \t, \r and
// \n, and a byte that is not valid cp932 written "?".
std::string EscapedUtf8(std::string_view cp932);

// "red", "blue" or "none".
std::string_view ColourName(std::optional<TTextColour> colour);

// One line of UTF-8 text for a quest row as the table stores it, ending in "\n": the
// eleven values, each string cut to its field size, then "stored" or "dropped", all
// separated by tabs. With a reference, two more columns follow: the colour of the
// Jyouken cell and of the QName cell ("red", "blue" or "none"). Inside a value a
// backslash, tab, CR and LF are written \\, \t, \r and \n, and a byte that is not valid
// cp932 is written "?".
std::string QuestRowLine(const QuestRow& row, const std::optional<ColourReference>& reference);

}  // namespace questlist
