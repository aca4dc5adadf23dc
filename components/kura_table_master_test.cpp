/*
 * Tests the link between a People master and a Visits detail whose leading index field, Person,
 * holds a person's name. SetUp creates and fills both tables, positions people_ on its first
 * record and binds source_ to it, so that each test only has to link visits_. The first test moves
 * the master and checks which places the detail shows, what a new detail record starts with, and
 * what happens on reopening, on closing the master and on detaching. The second test checks that a
 * chain of master sources leading back to the table is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_table.h"
#include "platform/dataset/data_source.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// People (the master) and the places each person visited (the detail, linked by name).
class KuraTableMasterTest : public components_test::TComponentsTest {
 protected:
  // Visits is indexed on Person;Place, so one person's places come sorted by place whatever their
  // insertion order: Bob's Nara, added before Kyoto, shows after it.
  void SetUp() override {
    CreatePeople();
    TKuraTable visits;
    Point(visits, "Visits");
    visits.KuraFieldDefs().Add("Person", platform::TFieldType::ftString, 10);
    visits.KuraFieldDefs().Add("Place", platform::TFieldType::ftString, 10);
    visits.IndexDefs().Add("ByPerson", "Person;Place", 0);
    visits.CreateTable();

    Point(people_);
    // The ByName index orders the master as Alice, Bob, Carol, which sets the order in which Next
    // moves through it.
    people_.SetIndexName("ByName");
    people_.Open();
    for (const char* name : {"Alice", "Bob", "Carol"}) Add(people_, "Name", name);
    Point(visits_, "Visits");
    visits_.Open();
    for (const auto& [person, place] : {std::pair{"Bob", "Nara"}, std::pair{"Alice", "Kobe"},
                                        std::pair{"Bob", "Kyoto"}, std::pair{"Alice", "Osaka"}}) {
      visits_.Append();
      visits_.FieldByName("Person").SetAsString(person);
      visits_.FieldByName("Place").SetAsString(place);
      visits_.Post();
    }
    // The master is on Alice before source_ is bound to it, so linking the detail starts from
    // Alice's visits.
    people_.First();
    source_.SetDataSet(&people_);
  }

  static void Add(TKuraTable& table, const char* field, const char* value) {
    table.Append();
    table.FieldByName(field).SetAsString(value);
    table.Post();
  }

  std::vector<std::string> Places() {
    std::vector<std::string> places;
    for (visits_.First(); !visits_.Eof(); visits_.Next()) places.push_back(visits_.FieldByName("Place").AsString());
    return places;
  }

  // Members are destroyed in reverse order, so visits_ goes before the source it follows, and
  // source_ before people_.
  TKuraTable people_;
  platform::TDataSource source_;
  TKuraTable visits_;
};

// Each step traces a person: Alice gives Kobe and Osaka, Bob gives Kyoto and Nara, and Carol has
// no visits, so the detail's range is empty and RecordCount is 0.
TEST_F(KuraTableMasterTest, TheDetailFollowsTheMastersActiveRecord) {
  visits_.SetIndexFieldNames("Person");
  visits_.SetMasterSource(&source_);
  visits_.SetMasterFields("Name");
  EXPECT_THAT(Places(), ElementsAre("Kobe", "Osaka"));
  people_.Next();
  EXPECT_THAT(Places(), ElementsAre("Kyoto", "Nara"));
  people_.Next();
  EXPECT_THAT(Places(), IsEmpty());
  EXPECT_EQ(visits_.RecordCount(), 0);

  // A new detail record starts with the master's values; it stays in the range.
  visits_.Append();
  // Person was filled from the master's Name when the record was appended, before anything was
  // typed.
  EXPECT_EQ(visits_.FieldByName("Person").AsString(), "Carol");
  visits_.FieldByName("Place").SetAsString("Sakai");
  visits_.Post();
  EXPECT_THAT(Places(), ElementsAre("Sakai"));

  // Reopening the detail applies the link again; closing the master shows every record.
  visits_.Close();
  visits_.Open();
  EXPECT_THAT(Places(), ElementsAre("Sakai"));
  people_.Close();
  // Five records: the four from SetUp plus Sakai, shown because the closed master leaves no range.
  EXPECT_EQ(visits_.RecordCount(), 5);
  people_.Open();
  // A reopened master is back on Alice, and the detail follows it again.
  EXPECT_THAT(Places(), ElementsAre("Kobe", "Osaka"));
  visits_.SetMasterSource(nullptr);
  // Detaching cancels the range, as closing the master did.
  EXPECT_EQ(visits_.RecordCount(), 5);
}

// ownSource is bound to visits_ itself, so the first link is a direct loop.
TEST_F(KuraTableMasterTest, MasterSourcesThatLeadBackToTheTableAreRefused) {
  platform::TDataSource ownSource;
  ownSource.SetDataSet(&visits_);
  EXPECT_EQ(DatabaseErrorOf([&] { visits_.SetMasterSource(&ownSource); }), "Circular data links are not allowed");
  // people_ now follows visits_, so the chain from source_ runs through people_ back to visits_.
  people_.SetMasterSource(&ownSource);  // people follow visits ...
  EXPECT_EQ(DatabaseErrorOf([&] { visits_.SetMasterSource(&source_); }),  // ... so visits cannot follow people
            "Circular data links are not allowed");
  // Each refused call left visits_ without any master.
  EXPECT_EQ(visits_.MasterSource(), nullptr);
}

}  // namespace
}  // namespace kura
