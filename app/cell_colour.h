#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace questlist {

// Text colours of grid cells as 24-bit values in blue-green-red order.
enum class TTextColour : std::uint32_t {
  tcRed = 0x0000FF,   // 255
  tcBlue = 0xFF0000,  // 16711680
};

// The text colour of a grid cell of the quest table, or none to keep the grid's colour.
// "Jyouken": an HR condition ("HR51以上", "HR30以下", "HR31～50") that `ownHR` misses;
// red when the quest asks for more, blue when the player is above it. `ownHR` 0 means
// unknown. "QName": red when `today` lies outside the date range around "～"
// ("2010/04/07～2010/04/21", both ends inclusive); a range that does not read as two
// dates gives none. Any other field: none.
std::optional<TTextColour> CellTextColour(std::string_view fieldName, std::string_view fieldText,
                                          int32_t ownHR, std::chrono::year_month_day today);

}  // namespace questlist
