/*
 * Tests TKuraTable against the People table that the fixture creates anew for each test, through
 * table_ pointed at it. They cover opening and the field and index definitions read from the file,
 * the errors raised in each dataset state, editing through the cursor, cutting strings to their
 * field size, ordering by indexes, ranges and filters, record counts under a filter, the field
 * checks of Locate, and emptying, creating, renaming, deleting and naming tables. Engine failures
 * are checked by their engine code through EngineCodeOf, and component and framework failures by
 * their message through DatabaseErrorOf.
 */
#include "components/kura_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_database.h"
#include "engine/common/kura_engine_error.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;
using ::testing::ElementsAre;

// The engine code `action` raises; 0 when it raises none.
template <typename Action>
std::uint16_t EngineCodeOf(Action&& action) {
  // Only EKuraEngineError is caught; an exception of any other type passes through to the test.
  try {
    action();
  } catch (const EKuraEngineError& error) {
    return error.EngineCode();
  }
  return 0;
}

class KuraTableTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    CreatePeople();
    Point(table_);
  }

  // `count` is stored in the Age field.
  void AddPerson(const std::string& name, std::int64_t count, const std::string& city) {
    table_.Append();
    table_.FieldByName("Name").SetAsString(name);
    table_.FieldByName("Age").SetAsInteger(count);
    table_.FieldByName("City").SetAsString(city);
    table_.Post();
  }

  std::vector<std::string> Names() { return components_test::NamesOf(table_); }

  TKuraTable table_;
};

// The third index definition, on City;Name, is the one the index test later selects by its leading
// field City.
TEST_F(KuraTableTest, OpensWithFieldsAndIndexDefinitionsOfTheTable) {
  table_.Open();
  ASSERT_EQ(table_.FieldCount(), 3u);
  EXPECT_EQ(table_.Fields(0).FieldName(), "Name");
  EXPECT_EQ(table_.Fields(0).Size(), 10);
  EXPECT_EQ(table_.Fields(1).DataType(), platform::TFieldType::ftInteger);
  ASSERT_EQ(table_.IndexDefs().Count(), 3u);
  EXPECT_EQ(table_.IndexDefs()[0].DisplayName(), "<Primary>");
  EXPECT_EQ(table_.IndexDefs()[2].Fields(), "City;Name");
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_TRUE(table_.Eof());
}

TEST_F(KuraTableTest, MissingTablesAndNamesAreReported) {
  TKuraTable missing;
  Point(missing, "Nowhere");
  // A failed Open leaves the table closed and not holding a database, and Exists reports the file
  // missing.
  EXPECT_EQ(EngineCodeOf([&] { missing.Open(); }), 11010);
  EXPECT_FALSE(missing.Active());
  EXPECT_FALSE(missing.HoldsDatabase());
  EXPECT_FALSE(missing.Exists());
  TKuraTable unnamed;
  unnamed.SetDatabaseName(directory_.Path());  // not the working directory, which would keep a lock file
  EXPECT_EQ(DatabaseErrorOf([&] { unnamed.Open(); }), "Missing table name");
  EXPECT_TRUE(table_.Exists());
}

TEST_F(KuraTableTest, StatesRaiseTheFrameworkAndComponentErrors) {
  table_.Open();
  // The first text comes from the framework's state check on Post and the second from the
  // component's field write, so both layers are covered.
  EXPECT_EQ(DatabaseErrorOf([&] { table_.Post(); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.FieldByName("Name").SetAsString("x"); }),
            "Table is not in edit or insert mode");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.SetTableName("Other"); }), "Cannot perform this operation on an open dataset");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.FieldByName("Nope"); }), "項目 'Nope' が見つかりません");
  table_.Close();
  // ReadOnly is set while the table is closed, and the following Open applies it.
  table_.SetReadOnly(true);
  table_.Open();
  EXPECT_EQ(DatabaseErrorOf([&] { table_.Append(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.Edit(); }), "Cannot modify a read-only dataset");
  // The refused Append and Edit leave the table in browse mode.
  EXPECT_EQ(table_.State(), platform::TDataSetState::dsBrowse);
}

TEST_F(KuraTableTest, AppendsEditsAndDeletesThroughTheCursor) {
  table_.Open();
  AddPerson("Carol", 3, "Kobe");
  AddPerson("Alice", 1, "Osaka");
  table_.Append();
  table_.FieldByName("Name").SetAsString("Dropped");
  table_.Cancel();
  AddPerson("Bob", 2, "Kobe");
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_THAT(Names(), ElementsAre("Carol", "Alice", "Bob"));  // RecordID order

  // Both the lowercase field name "name" and the value "ALICE" find the record Name "Alice" under
  // the case-insensitive option.
  ASSERT_TRUE(table_.Locate("name", {std::string("ALICE")}, {.caseInsensitive = true}));
  table_.Edit();
  // The text "41" is converted into the integer field.
  table_.FieldByName("Age").SetAsString("41");
  table_.Post();
  EXPECT_EQ(table_.FieldByName("Age").AsInteger(), 41);
  table_.Delete();
  EXPECT_THAT(Names(), ElementsAre("Carol", "Bob"));

  // A second table on the same file sees the committed edit and delete: two records, with Alice
  // gone.
  TKuraTable reader;
  Point(reader);
  reader.Open();
  EXPECT_EQ(reader.RecordCount(), 2);
  EXPECT_FALSE(reader.Locate("Name", {std::string("Alice")}));
}

TEST_F(KuraTableTest, StringsAreCutToTheirFieldOnACharacterBoundary) {
  table_.Open();
  table_.Append();
  // Twelve characters in a 10-byte field keep only the first ten.
  table_.FieldByName("Name").SetAsString("ABCDEFGHIJKL");
  table_.FieldByName("City").SetAsString("abcdefghi\x83\x41");  // ア would end past byte 10
  table_.Post();
  EXPECT_EQ(table_.FieldByName("Name").AsString(), "ABCDEFGHIJ");
  // Nine single bytes plus the two-byte character would take 11 bytes, so the whole character is
  // dropped and 9 bytes remain.
  EXPECT_EQ(table_.FieldByName("City").AsString(), "abcdefghi");
}

TEST_F(KuraTableTest, IndexesRangesAndFiltersShapeTheRecordsShown) {
  table_.Open();
  AddPerson("Carol", 3, "Kobe");
  AddPerson("Alice", 1, "Osaka");
  AddPerson("Bob", 2, "Kobe");
  table_.SetIndexName("ByName");
  EXPECT_THAT(Names(), ElementsAre("Alice", "Bob", "Carol"));
  table_.SetIndexFieldNames("City");
  // Choosing an index by its fields clears the index name.
  EXPECT_EQ(table_.IndexName(), "");
  // The City;Name index puts both Kobe rows first, ordered by name (Bob, then Carol), and Osaka
  // (Alice) last.
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol", "Alice"));
  // Start and end are both "Kobe", so the range keeps exactly the rows whose City is Kobe.
  table_.SetRange({std::string("Kobe")}, {std::string("Kobe")});
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol"));
  EXPECT_EQ(table_.RecordCount(), 2);
  table_.CancelRange();
  table_.SetFilter("Age > 1");
  table_.SetFiltered(true);
  // With the range cancelled, the filter Age > 1 drops only Alice, whose age is 1, and RecordCount
  // counts the filtered rows.
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol"));
  EXPECT_EQ(table_.RecordCount(), 2);
  // The failed index change leaves the City order and the filter in place.
  EXPECT_EQ(DatabaseErrorOf([&] { table_.SetIndexFieldNames("Age"); }),
            "項目 'Age' のインデックスを持っていません");
  EXPECT_THAT(Names(), ElementsAre("Bob", "Carol"));
}

TEST_F(KuraTableTest, RecordCountsFollowFilterRecordCounts) {
  table_.Open();
  AddPerson("Carol", 3, "Kobe");
  AddPerson("Alice", 1, "Osaka");
  table_.SetFilter("City = 'Kobe'");
  table_.SetFiltered(true);
  EXPECT_EQ(table_.RecordCount(), 1);
  table_.Close();
  // The engine is deactivated before its FilterRecordCounts setting changes; with the setting off,
  // RecordCount counts both rows while VisibleRecordCount still counts only the Kobe row.
  engine_->SetActive(false);
  engine_->SetFilterRecordCounts(false);
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 2);
  EXPECT_EQ(table_.VisibleRecordCount(), 1);
}

TEST_F(KuraTableTest, LocateChecksItsFields) {
  table_.Open();
  EXPECT_EQ(DatabaseErrorOf([&] { table_.Locate("", {}); }), "No fields specified for locate");
  std::string many;
  // 129 repeated names are refused as too many fields, before any field name is looked up.
  for (int i = 0; i < 129; ++i) many += "Name;";
  EXPECT_EQ(DatabaseErrorOf([&] { table_.Locate(many, {}); }), "Too many fields for locate");
  EXPECT_EQ(DatabaseErrorOf([&] { table_.Locate("Town", {std::string("x")}); }), "項目 'Town' が見つかりません");
}

TEST_F(KuraTableTest, EmptyTableWorksWithoutOpeningAndNeedsTheTableToItself) {
  table_.Open();
  AddPerson("Carol", 3, "Kobe");
  TKuraTable other;
  Point(other);
  EXPECT_EQ(EngineCodeOf([&] { other.EmptyTable(); }), 11013);  // table_ has it open
  table_.Close();
  // Once table_ is closed, EmptyTable succeeds on a table that was never opened, and it leaves
  // that table closed.
  other.EmptyTable();
  EXPECT_FALSE(other.Active());
  table_.Open();
  // The reopened table_ sees that its row is gone.
  EXPECT_EQ(table_.RecordCount(), 0);
}

TEST_F(KuraTableTest, CreateDeleteAndRenameTables) {
  TKuraTable created;
  Point(created, "Parts");
  created.KuraFieldDefs().Add("Code", platform::TFieldType::ftFixedChar, 10);
  created.KuraFieldDefs().Add("Price", platform::TFieldType::ftCurrency);
  created.KuraFieldDefs().Add("Serial", platform::TFieldType::ftAutoInc);
  created.IndexDefs().Add("ByCode", "Code", platform::ixUnique);
  // The primary index on Serial is added second, yet after Open it is listed first.
  created.IndexDefs().Add("", "Serial", platform::ixPrimary | platform::ixUnique);
  created.CreateTable();
  // Creating a table that already exists fails with an engine code.
  EXPECT_EQ(EngineCodeOf([&] { created.CreateTable(); }), 13060);
  created.Open();
  EXPECT_EQ(created.KuraFieldDefs()[0].DataType(), platform::TFieldType::ftFixedChar);
  EXPECT_EQ(created.KuraFieldDefs()[0].Size(), 10);
  EXPECT_EQ(created.KuraFieldDefs()[1].DataType(), platform::TFieldType::ftCurrency);
  EXPECT_EQ(created.KuraFieldDefs()[2].DataType(), platform::TFieldType::ftAutoInc);
  EXPECT_EQ(created.IndexDefs()[0].Fields(), "Serial");
  created.Close();
  // The rename happens while the table is closed and changes TableName, and Exists then finds the
  // file under its new name.
  created.RenameTable("Spares");
  EXPECT_EQ(created.TableName(), "Spares");
  EXPECT_TRUE(created.Exists());
  created.DeleteTable();
  EXPECT_FALSE(created.Exists());

  TKuraTable twoPrimaries;
  Point(twoPrimaries, "Twice");
  twoPrimaries.KuraFieldDefs().Add("A", platform::TFieldType::ftInteger);
  twoPrimaries.IndexDefs().Add("P1", "A", platform::ixPrimary);
  twoPrimaries.IndexDefs().Add("P2", "A", platform::ixPrimary);
  // The second primary index is refused by CreateTable.
  EXPECT_EQ(DatabaseErrorOf([&] { twoPrimaries.CreateTable(); }), "Only one primary index allowed per table");
}

TEST_F(KuraTableTest, PathNamesSplitIntoDatabaseAndTable) {
  TKuraTable table;
  // A table name holding a backslash path is split into the directory as DatabaseName and the last
  // part as TableName.
  table.SetTableName(directory_.Path() + "\\People");
  EXPECT_EQ(table.DatabaseName(), directory_.Path());
  EXPECT_EQ(table.TableName(), "People");
  table.Open();
  // Changing the database name is refused once the table is open.
  EXPECT_EQ(DatabaseErrorOf([&] { table.SetDatabaseName("Other"); }), "Cannot perform this operation on an open dataset");
}

}  // namespace
}  // namespace kura
