#pragma once

#include <string>
#include <vector>

#include "components/kura_engine.h"
#include "components/kura_table.h"
#include "engine/storage/files/storage_test_support.h"
#include "platform/dataset/database_error.h"

namespace kura::components_test {

// A fresh engine component (with its default session) and an empty directory, both gone
// at the end of the test.
class TComponentsTest : public ::testing::Test {
 protected:
  TKuraEngineRef engine_;
  storage_test::TTempDirectory directory_;

  // People: Name (String 10), Age (Integer), City (String 10), with the secondary
  // indexes ByName (Name) and ByCity (City;Name), created in the directory.
  void CreatePeople(const std::string& name = "People");
  // A table component on `name` in the directory.
  void Point(TKuraTable& table, const std::string& name = "People") const;
};

// The Name field of the current record, and of every record from the first on.
std::string NameOf(TKuraTable& table);
std::vector<std::string> NamesOf(TKuraTable& table);

// The message of the database error `action` raises; "" when it raises none.
template <typename Action>
std::string DatabaseErrorOf(Action&& action) {
  try {
    action();
  } catch (const platform::EDatabaseError& error) {
    return error.what();
  }
  return "";
}

}  // namespace kura::components_test
