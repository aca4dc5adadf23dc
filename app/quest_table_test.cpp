/*
 * Checks that the app's string field sizes match the sample field list the tables are created
 * from, and shows how CutToFieldSize keeps the first bytes of a value. The list is read at test
 * time, so a change to either side makes the test fail.
 */
#include "app/quest_table.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace questlist {
namespace {

// The string fields of the table definition the run command creates Quest from, one
// "Name:String:Size" line each.
std::map<std::string, std::size_t> StringFieldsOfSampleTable() {
  // KURA_SOURCE_DIR has to be defined by the build as the source tree's root.
  std::ifstream definition(KURA_SOURCE_DIR "/samples/quest.fields");
  // EXPECT_TRUE lets the test go on: a missing file yields an empty map, and the comparison below
  // then fails as well.
  EXPECT_TRUE(definition) << "samples/quest.fields is missing";
  std::map<std::string, std::size_t> sizes;
  for (std::string line; std::getline(definition, line);) {
    std::istringstream fields(line);
    std::string name, type, size;
    std::getline(fields, name, ':');
    std::getline(fields, type, ':');
    std::getline(fields, size);
    // Integer fields such as HKin and HRP are left out, because kQuestStringFields lists only
    // string fields.
    if (type == "String") sizes[name] = std::stoul(size);
  }
  return sizes;
}

TEST(QuestTable, FieldSizesMatchTheSampleTableDefinition) {
  std::map<std::string, std::size_t> appSizes;
  for (const QuestStringField& field : kQuestStringFields) appSizes[std::string(field.name)] = field.size;
  // Comparing maps checks the same names with the same sizes, whatever the order in either list.
  EXPECT_EQ(appSizes, StringFieldsOfSampleTable());
}

TEST(QuestTable, StoredStringsKeepTheirFirstBytes) {
  // A value longer than the size keeps its first 4 bytes; a shorter one stays whole.
  EXPECT_EQ(CutToFieldSize("abcdef", 4), "abcd");
  EXPECT_EQ(CutToFieldSize("ab", 4), "ab");
  EXPECT_EQ(CutToFieldSize("a\x83\x41", 2), "a\x83");  // half of ア remains
}

}  // namespace
}  // namespace questlist
