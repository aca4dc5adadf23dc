#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/tables/table_definition.h"

// The "Items" table of the record change tests and what they read back from it.
namespace kura::change_test {

inline constexpr char kItems[] = "Items";
inline constexpr std::uint16_t kNameField = 1;
inline constexpr std::uint16_t kCountField = 2;
inline constexpr std::uint16_t kSerialField = 3;
inline constexpr std::uint16_t kCityField = 4;
inline constexpr std::uint16_t kNotesField = 5;

// Name String(20) required; Count Integer, 0 to 1000; Serial AutoInc; City String(20),
// at least "B"; Notes Memo. The primary index is on Name; "Serial" is unique on Serial;
// "City" is case-insensitive on City, Count.
TTableDefinition ItemsDefinition(std::uint32_t localeId = 0, std::int32_t lastAutoIncValue = 0);

struct TItem {
  std::string name{};
  std::optional<std::int32_t> count{};
  std::optional<std::int32_t> serial{};
  std::string city = "Berlin";
  std::string notes{};
  friend bool operator==(const TItem&, const TItem&) = default;
};

void PrintTo(const TItem& item, std::ostream* out);

// A new record of the item (defaults first; the notes through the BLOB API, so the
// record must stay in place until it is written).
void FillRecord(TDataCursor& cursor, std::span<std::uint8_t> record, const TItem& item);
// Inserts the item; returns the record as written.
std::vector<std::uint8_t> InsertItem(TDataCursor& cursor, const TItem& item, const TInsertOptions& options = {});
TItem ItemOf(TDataCursor& cursor, std::span<const std::uint8_t> record);
// The current record as an item; nothing when there is none.
std::optional<TItem> CurrentItem(TDataCursor& cursor);
// The names in the order of the cursor's index, first to last.
std::vector<std::string> Names(TDataCursor& cursor);
// Positions the cursor (any order) on the item of that name; false when there is none.
bool GoToName(TDataCursor& cursor, const std::string& name);

// Every problem the index file's check finds, read through the table's caches.
std::vector<std::string> IndexProblems(TDataTable& table);

// The bytes of the files of a table directory, by file name.
using TFileBytes = std::map<std::string, std::vector<char>>;
TFileBytes ReadFiles(const std::string& directory);

}  // namespace kura::change_test
