#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/keys/field_values.h"
#include "engine/storage/tables/data_table.h"
#include "engine/storage/tables/table_definition.h"

// Tables for the cursor tests and their helper process. Records are written the way a
// cursor's record changes write them: under the table's write lock, with RecordID, own slot
// number and RecordHash, and a key in every index.
namespace kura::cursor_test {

inline constexpr std::uint16_t kNameField = 1;
inline constexpr std::uint16_t kCountField = 2;
inline constexpr std::uint16_t kCityField = 3;

struct TPerson {
  std::string name;
  std::int32_t count = 0;
  std::string city;
  friend bool operator==(const TPerson&, const TPerson&) = default;
};

// Name String(20), Count Integer, City String(20), index pages of 1024 bytes (many leaves
// for a few hundred records). Indexes: the default primary (RecordID); "NameCount" unique
// on Name, Count; "Count" on Count; "City" case-insensitive on City, Name.
TTableDefinition PeopleDefinition();

// The table's fields as cursors read them.
TRecordFields FieldsOf(const TDataTable& table);
TPerson PersonOf(const TRecordFields& fields, std::span<const std::uint8_t> record);

// Returns the record's slot.
std::uint32_t InsertPerson(TDataTable& table, const TPerson& person);
void DeleteRecord(TDataTable& table, std::uint32_t slot);
void UpdateCount(TDataTable& table, std::uint32_t slot, std::int32_t count);

// One change of a churn: a new person, a new count for a person, or a person deleted.
struct TChurnChange {
  enum class TKind : std::uint8_t { ckInsert, ckUpdate, ckDelete };
  TKind kind = TKind::ckInsert;
  // The person as the change leaves it (a deleted one as it was).
  TPerson person;
  // Updates: the count before.
  std::int32_t oldCount = 0;
};

// People by name.
using TPeople = std::map<std::string, TPerson>;

// `count` changes drawn from `seed`, each possible after the ones before it on an empty
// table: about half inserts, the rest updates and deletes of people that exist then.
std::vector<TChurnChange> ChurnScript(std::uint32_t seed, int count);
// The people after the change.
void ApplyChurn(TPeople& people, const TChurnChange& change);

}  // namespace kura::cursor_test
