#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_table.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;
using platform::TDataSetState;
using platform::TVariant;
using ::testing::ElementsAre;

class KuraTableKeysTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    CreatePeople();
    Point(table_);
    table_.Open();
    for (const auto& [name, age, city] : {std::tuple{"Carol", 3, "Kobe"}, std::tuple{"Alice", 1, "Osaka"},
                                          std::tuple{"Bob", 2, "Kobe"}, std::tuple{"Dave", 4, "Nara"}}) {
      table_.Append();
      table_.FieldByName("Name").SetAsString(name);
      table_.FieldByName("Age").SetAsInteger(age);
      table_.FieldByName("City").SetAsString(city);
      table_.Post();
    }
  }

  std::string Name() { return components_test::NameOf(table_); }
  std::vector<std::string> Names() { return components_test::NamesOf(table_); }

  TKuraTable table_;
};

TEST_F(KuraTableKeysTest, IndexFieldsAreTheKeyFieldsOfTheActiveIndex) {
  // The primary index is on the RecordID pseudo-field, which has no field object.
  EXPECT_EQ(table_.IndexFieldCount(), 1);
  EXPECT_EQ(DatabaseErrorOf([&] { table_.IndexFields(0); }), "Cannot access index field 'RecordID'");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.FindKey({std::int64_t{2}}); }), "Cannot access index field 'RecordID'");
  table_.SetIndexName("ByCity");
  ASSERT_EQ(table_.IndexFieldCount(), 2);
  EXPECT_EQ(table_.IndexFields(0).FieldName(), "City");
  EXPECT_EQ(table_.IndexFields(1).FieldName(), "Name");
  for (const std::int32_t position : {-1, 2}) {
    EXPECT_EQ(DatabaseErrorOf([&] { table_.IndexFields(position); }), "Field index out of range") << position;
  }
}

TEST_F(KuraTableKeysTest, FindKeyAndFindNearestSearchTheLeadingKeyFields) {
  table_.SetIndexName("ByCity");
  struct Case {
    std::vector<TVariant> key;
    bool nearest;
    bool found;
    std::string landsOn;
  };
  const Case cases[] = {
      {{std::string("Kobe")}, false, true, "Bob"},  // the first of the equal leading keys
      {{std::string("Kobe"), std::string("Carol")}, false, true, "Carol"},
      {{std::string("Kyoto")}, false, false, "Carol"},  // not found: stays where it was
      {{std::string("Kyoto")}, true, false, "Dave"},    // Nara follows Kyoto
      {{std::string("Zama")}, true, false, "Alice"},    // past the last key: the last record
  };
  for (const Case& c : cases) {
    table_.FindKey({std::string("Kobe"), std::string("Carol")});
    if (c.nearest) {
      table_.FindNearest(c.key);
    } else {
      EXPECT_EQ(table_.FindKey(c.key), c.found);
    }
    EXPECT_EQ(Name(), c.landsOn) << std::get<std::string>(c.key[0]);
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
  }
}

TEST_F(KuraTableKeysTest, SetKeyStateWritesTheKeyAndCancelPutsTheOldOneBack) {
  table_.SetIndexName("ByName");
  table_.SetKey();
  EXPECT_EQ(table_.State(), TDataSetState::dsSetKey);
  EXPECT_EQ(DatabaseErrorOf([&] { table_.FieldByName("Age").SetAsInteger(2); }),
            "Field 'Age' is not in the current index");
  table_.FieldByName("Name").SetAsString("Bob");
  EXPECT_EQ(Name(), "Bob");  // fields show the key while it is being set
  table_.Post();
  EXPECT_EQ(Name(), "Dave");  // and the record again afterwards

  table_.EditKey();
  EXPECT_EQ(Name(), "Bob");
  table_.FieldByName("Name").SetAsString("Dave");
  table_.Cancel();
  EXPECT_TRUE(table_.GotoKey());
  EXPECT_EQ(Name(), "Bob");

  // Navigating keeps a key being set, as posting would.
  table_.SetKey();
  table_.FieldByName("Name").SetAsString("Carol");
  table_.First();
  EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(table_.GotoKey());
  EXPECT_EQ(Name(), "Carol");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.FindKey({std::string("A"), std::string("B")}); }),
            "Field index out of range");
  EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
}

TEST_F(KuraTableKeysTest, RangesComeFromTheStartAndEndKeys) {
  table_.SetIndexName("ByCity");
  table_.SetRangeStart();
  table_.FieldByName("City").SetAsString("Kobe");
  table_.SetRangeEnd();
  table_.FieldByName("City").SetAsString("Nara");
  EXPECT_TRUE(table_.ApplyRange());
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol", "Dave"));
  EXPECT_FALSE(table_.ApplyRange());  // the same keys again

  table_.EditRangeEnd();
  table_.FieldByName("City").SetAsString("Kobe");
  table_.Post();
  EXPECT_TRUE(table_.ApplyRange());
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol"));
  EXPECT_EQ(table_.RecordCount(), 2);

  // A side that gives no key field is open.
  table_.SetRangeStart();
  table_.Post();
  EXPECT_TRUE(table_.ApplyRange());
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol"));
  table_.SetRange({std::string("Nara")}, {});
  EXPECT_THAT(Names(), ElementsAre("Dave", "Alice"));

  table_.CancelRange();
  EXPECT_EQ(table_.RecordCount(), 4);
  EXPECT_TRUE(table_.ApplyRange());  // the keys set before are applied again
  EXPECT_THAT(Names(), ElementsAre("Dave", "Alice"));

  // Another index: the keys written for the old one are gone with the range.
  table_.SetIndexName("ByName");
  EXPECT_THAT(Names(), ElementsAre("Alice", "Bob", "Carol", "Dave"));
  EXPECT_FALSE(table_.ApplyRange());
}

}  // namespace
}  // namespace kura
