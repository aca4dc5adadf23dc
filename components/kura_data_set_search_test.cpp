/*
 * Tests filters, the Find moves and Lookup on a people table ordered by its ByName index. SetUp
 * appends four records out of name order, so the index shows Alice, Bob, Carol, Dave, with ages 1
 * to 4 in that order and the cities Osaka, Kobe, Kobe and Nara.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_table.h"

namespace kura {
namespace {

using platform::TDataSetState;
using platform::TVariant;
using ::testing::ElementsAre;

class KuraDataSetSearchTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    CreatePeople();
    Point(table_);
    table_.SetIndexName("ByName");
    table_.Open();
    for (const auto& [name, age, city] : {std::tuple{"Carol", 3, "Kobe"}, std::tuple{"Alice", 1, "Osaka"},
                                          std::tuple{"Bob", 2, "Kobe"}, std::tuple{"Dave", 4, "Nara"}}) {
      table_.Append();
      table_.FieldByName("Name").SetAsString(name);
      table_.FieldByName("Age").SetAsInteger(age);
      table_.FieldByName("City").SetAsString(city);
      table_.Post();
    }
    table_.First();
  }

  std::string Name() { return components_test::NameOf(table_); }
  std::vector<std::string> Names() { return components_test::NamesOf(table_); }

  TKuraTable table_;
};

TEST_F(KuraDataSetSearchTest, OnFilterRecordSeesEachRecordInFilterState) {
  std::vector<TDataSetState> states;
  table_.SetOnFilterRecord([&](TKuraDataSet& dataSet, bool& accept) {
    states.push_back(dataSet.State());
    // Even ages keep Bob (2) and Dave (4).
    accept = dataSet.FieldByName("Age").AsInteger() % 2 == 0;
  });
  EXPECT_THAT(Names(), ElementsAre("Alice", "Bob", "Carol", "Dave"));  // not Filtered yet
  EXPECT_TRUE(states.empty());
  table_.SetFiltered(true);
  // The handler runs only once Filtered is set, since that is when the filters are made.
  EXPECT_THAT(Names(), ElementsAre("Bob", "Dave"));
  EXPECT_THAT(states, ::testing::Each(TDataSetState::dsFilter));
  EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);

  // Both filters apply; a new handler replaces the old one.
  table_.SetFilter("City = 'Kobe'");
  // Kobe holds Bob and Carol; of these only Bob has an even age.
  EXPECT_THAT(Names(), ElementsAre("Bob"));
  table_.SetOnFilterRecord([](TKuraDataSet& dataSet, bool& accept) { accept = dataSet.FieldByName("Age").AsInteger() > 2; });
  // The new handler keeps ages above 2; of the Kobe records that leaves only Carol (3).
  EXPECT_THAT(Names(), ElementsAre("Carol"));
  EXPECT_EQ(table_.RecordCount(), 1);
  table_.SetFiltered(false);
  EXPECT_EQ(table_.RecordCount(), 4);
}

TEST_F(KuraDataSetSearchTest, FindMovesStepThroughTheFilteredRecordsOnly) {
  table_.SetFilter("City = 'Kobe'");
  struct Step {
    const char* move;
    bool found;
    const char* landsOn;
  };
  // The table stands on Alice, whom the filter hides.
  const Step steps[] = {
      {"next", true, "Bob"},   {"next", true, "Carol"}, {"next", false, "Carol"}, {"prior", true, "Bob"},
      {"prior", false, "Bob"}, {"last", true, "Carol"}, {"first", true, "Bob"},
  };
  for (const Step& step : steps) {
    const std::string move = step.move;
    const bool found = move == "next"    ? table_.FindNext()
                       : move == "prior" ? table_.FindPrior()
                       : move == "last"  ? table_.FindLast()
                                         : table_.FindFirst();
    EXPECT_EQ(found, step.found) << move;
    EXPECT_EQ(Name(), step.landsOn) << move;
  }
  // Find moves apply the filter without turning Filtered on.
  EXPECT_FALSE(table_.Filtered());
  // The last step landed on Bob; without Filtered, Next goes to Carol.
  table_.Next();  // plain moves still see every record
  EXPECT_EQ(Name(), "Carol");
  table_.SetFilter("City = 'Kyoto'");
  // No record passes, so FindFirst fails and the position stays.
  EXPECT_FALSE(table_.FindFirst());
  EXPECT_EQ(Name(), "Carol");
}

TEST_F(KuraDataSetSearchTest, LookupReadsAnotherRecordWithoutMoving) {
  table_.Next();  // Bob
  EXPECT_THAT(table_.Lookup("Name", {std::string("Dave")}, "Age;City"),
              ElementsAre(TVariant(std::int64_t{4}), TVariant(std::string("Nara"))));
  EXPECT_TRUE(table_.Lookup("Name", {std::string("Zed")}, "Age").empty());
  EXPECT_EQ(Name(), "Bob");
  table_.Next();
  // Next continuing from Bob shows that the cursor went back to the active record after the
  // search.
  EXPECT_EQ(Name(), "Carol");
}

}  // namespace
}  // namespace kura
