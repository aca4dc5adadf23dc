/*
 * Creates the table Quest from a text field list: each non-empty line is split at its first two
 * colons into name, type and size, and becomes a String field of that size or an integer field.
 * The fields are added in file order and the table is created once they are all defined, in
 * `directory` as its database name.
 */
#include "app/quest_table_definition.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "components/kura_engine.h"
#include "components/kura_table.h"

namespace questlist {

void CreateQuestTable(const std::string& directory, const std::string& fieldsFile) {
  std::ifstream definition(fieldsFile);
  if (!definition) throw std::runtime_error("cannot read " + fieldsFile);
  // Held until the function returns, so it lives for the whole definition and creation of the
  // table.
  const kura::TKuraEngineRef engine;
  kura::TKuraTable quest;
  quest.SetDatabaseName(directory);
  quest.SetTableName("Quest");
  for (std::string line; std::getline(definition, line);) {
    // Blank lines are skipped; they would otherwise add a field with an empty name.
    if (line.empty()) continue;
    std::istringstream parts(line);
    std::string name, type, size;
    // For "Level:String:4" the parts are name "Level", type "String" and size "4". For
    // "HKin:Integer" the size stays empty, which an integer field never reads.
    std::getline(parts, name, ':');
    std::getline(parts, type, ':');
    std::getline(parts, size);
    // Only the exact type "String" makes a string field, and then std::stoi throws
    // std::invalid_argument when the size is missing or not a number. Any other type, even a
    // misspelt one, makes an integer field.
    if (type == "String") {
      quest.KuraFieldDefs().Add(name, kura::platform::TFieldType::ftString, std::stoi(size));
    } else {
      quest.KuraFieldDefs().Add(name, kura::platform::TFieldType::ftInteger);
    }
  }
  // Called after the loop so the table is created with every field of the list.
  quest.CreateTable();
}

}  // namespace questlist
