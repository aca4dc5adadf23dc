#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/cursor/cursor_test_support.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::cursor_test {

inline constexpr char kPeople[] = "People";

inline void PrintTo(const TPerson& person, std::ostream* out) {
  *out << person.name << "/" << person.count << "/" << person.city;
}

// A person and the slot it was written to.
struct TStored {
  TPerson person;
  std::uint32_t slot = 0;
};

// The table "People" in a fresh directory, with the quick lock retries of the table tests.
class CursorTest : public table_test::TablesTest {
 protected:
  void SetUp() override { database_.CloseTable(database_.CreateTable(kPeople, PeopleDefinition())); }

  // The session's table while the scope lasts (shared with the session's cursors).
  class TTableScope {
   public:
    explicit TTableScope(TDataDirectory& directory) : directory_(directory), table_(directory.OpenTable(kPeople, false)) {}
    ~TTableScope() { directory_.CloseTable(table_); }
    TTableScope(const TTableScope&) = delete;
    TTableScope& operator=(const TTableScope&) = delete;
    TDataTable& operator*() const { return table_; }

   private:
    TDataDirectory& directory_;
    TDataTable& table_;
  };

  // `count` people: unique names in an order unlike the insertion order, counts 0-6,
  // five cities in mixed letter case.
  static std::vector<TPerson> SamplePeople(int count) {
    static const char* const kCities[] = {"Tokyo", "osaka", "KYOTO", "nagoya", "Sapporo"};
    std::vector<TPerson> people;
    for (int i = 0; i < count; ++i) {
      std::ostringstream name;
      name << 'P' << std::setw(3) << std::setfill('0') << i * 37 % count;
      people.push_back({.name = name.str(), .count = i % 7, .city = kCities[i % 5]});
    }
    return people;
  }

  std::vector<TStored> Fill(const std::vector<TPerson>& people, TDataDirectory* directory = nullptr) {
    const TTableScope table(directory != nullptr ? *directory : database_);
    std::vector<TStored> stored;
    for (const TPerson& person : people) stored.push_back({person, InsertPerson(*table, person)});
    return stored;
  }

  // The records in the order of an index ("" primary, "natural" physical), as written
  // by Fill without deletions (slots follow RecordIDs).
  static std::vector<TPerson> InOrder(std::vector<TStored> stored, const std::string& index) {
    const auto upper = [](std::string text) {
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
      return text;
    };
    std::stable_sort(stored.begin(), stored.end(), [&](const TStored& a, const TStored& b) {
      if (index == "NameCount") return std::tie(a.person.name, a.person.count) < std::tie(b.person.name, b.person.count);
      if (index == "Count") return a.person.count < b.person.count;
      if (index == "City") return std::make_tuple(upper(a.person.city), a.person.name) < std::make_tuple(upper(b.person.city), b.person.name);
      return a.slot < b.slot;
    });
    std::vector<TPerson> people;
    for (const TStored& entry : stored) people.push_back(entry.person);
    return people;
  }

  // A cursor on "People" in `index` ("natural" for natural order).
  static void OpenIn(TDataCursor& cursor, const std::string& index) {
    cursor.OpenCursor(kPeople, {.naturalOrder = index == "natural"});
    if (index != "natural") cursor.SetIndexByName(index);
  }

  static TPerson Current(TDataCursor& cursor) {
    std::vector<std::uint8_t> record(cursor.RecordSize());
    EXPECT_EQ(cursor.GetCurrentRecord(record), 0);
    return PersonOf(cursor.Fields(), record);
  }

  // Every record from one end to the other, with Next (forward) or Prior.
  static std::vector<TPerson> Walk(TDataCursor& cursor, bool forward) {
    std::vector<TPerson> people;
    std::vector<std::uint8_t> record(cursor.RecordSize());
    forward ? cursor.First() : cursor.Last();
    if (cursor.GetCurrentRecord(record) != 0) return people;
    do {
      people.push_back(PersonOf(cursor.Fields(), record));
    } while ((forward ? cursor.Next(record) : cursor.Prior(record)) == 0);
    return people;
  }
};

}  // namespace kura::cursor_test
