#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The string fields of the table Quest and their sizes in bytes. A string stored in a
// field keeps at most its first `size` bytes, cut before a double-byte character that
// would not fit whole.
namespace questlist {

inline constexpr std::size_t kLevelSize = 4;
inline constexpr std::size_t kQNameSize = 50;
inline constexpr std::size_t kBasyoSize = 20;
inline constexpr std::size_t kJikanSize = 16;
inline constexpr std::size_t kKKinSize = 16;
inline constexpr std::size_t kHKinSSize = 16;
inline constexpr std::size_t kHRPSSize = 16;
inline constexpr std::size_t kIraiSize = 40;
inline constexpr std::size_t kJyoukenSize = 20;

struct QuestStringField {
  std::string_view name;
  std::size_t size;
};

inline constexpr std::array<QuestStringField, 9> kQuestStringFields = {{
    {"Level", kLevelSize},
    {"QName", kQNameSize},
    {"Basyo", kBasyoSize},
    {"Jikan", kJikanSize},
    {"KKin", kKKinSize},
    {"HKinS", kHKinSSize},
    {"HRPS", kHRPSSize},
    {"Irai", kIraiSize},
    {"Jyouken", kJyoukenSize},
}};

// The text as a string field of `size` bytes stores it.
inline std::string CutToFieldSize(std::string_view text, std::size_t size) {
  return std::string(text.substr(0, size));
}

}  // namespace questlist
