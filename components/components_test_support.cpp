/*
 * Helpers for the component tests: Point aims a table component at a name inside the fixture's
 * temporary directory, CreatePeople builds the People table through it, and NameOf/NamesOf read
 * the Name field back.
 */
#include <gtest/gtest.h>

#include "components/components_test_support.h"

namespace kura::components_test {

void TComponentsTest::Point(TKuraTable& table, const std::string& name) const {
  table.SetDatabaseName(directory_.Path());
  table.SetTableName(name);
}

void TComponentsTest::CreatePeople(const std::string& name) {
  TKuraTable table;
  Point(table, name);
  table.KuraFieldDefs().Add("Name", platform::TFieldType::ftString, 10);
  table.KuraFieldDefs().Add("Age", platform::TFieldType::ftInteger);
  table.KuraFieldDefs().Add("City", platform::TFieldType::ftString, 10);
  table.IndexDefs().Add("ByName", "Name", 0);
  // Index fields are separated by ";", so ByCity orders by City and then by Name.
  table.IndexDefs().Add("ByCity", "City;Name", 0);
  table.CreateTable();
}

std::string NameOf(TKuraTable& table) { return table.FieldByName("Name").AsString(); }

std::vector<std::string> NamesOf(TKuraTable& table) {
  std::vector<std::string> names;
  // Walks from First until Eof, so the table is left past its last record; an empty table gives an
  // empty vector.
  for (table.First(); !table.Eof(); table.Next()) names.push_back(NameOf(table));
  return names;
}

}  // namespace kura::components_test
