/*
 * Tests drive TListDataSet, a dataset over an in-memory list of rows from the test support,
 * through opening and closing, field binding, misuse errors, changes, event order and navigation.
 * Each test builds its own dataset from Rows. Error cases are checked by message text through
 * DatabaseErrorOf, and record order through WalkIds, which moves the active record as a side
 * effect.
 */
#include "platform/dataset/data_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dataset/data_set_test_support.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/typed_fields.h"

namespace kura::platform {
namespace {

using dataset_test::TListDataSet;
using dataset_test::TRow;
using ::testing::ElementsAre;

// IDs run 1 to count, so in untouched data an ID equals its RecNo; Rows(3) gives {1,"row1"},
// {2,"row2"}, {3,"row3"}.
std::vector<TRow> Rows(int count) {
  std::vector<TRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({i, "row" + std::to_string(i)});
  return rows;
}

// Returns the message of an EDatabaseError the action raises; other exception types are not caught
// and fail the test.
template <typename Action>
std::string DatabaseErrorOf(Action&& action) {
  try {
    action();
  } catch (const EDatabaseError& error) {
    return error.what();
  }
  // An empty result means the action raised nothing, so comparing against a message also fails
  // when no error came.
  return "";
}

// The IDs a forward walk from the first record meets.
std::vector<std::int64_t> WalkIds(TDataSet& dataSet) {
  std::vector<std::int64_t> ids;
  // Next on the last record sets Eof, so the loop stops without reading that record twice. The
  // walk leaves the dataset at the end, and callers reposition before checking the active record.
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ids.push_back(dataSet.FieldByName("ID").AsInteger());
  return ids;
}

// FieldByName ignores case ("name" and "NAME" both find field 1); the size and Required flag come
// from the definitions the list dataset supplies.
TEST(DataSetOpen, MakesFieldsFromTheDefinitionsAndDropsThemAtClose) {
  TListDataSet dataSet(Rows(2));
  dataSet.Open();
  ASSERT_EQ(dataSet.FieldCount(), 2u);
  EXPECT_TRUE(dataSet.DefaultFields());
  EXPECT_EQ(&dataSet.FieldByName("name"), &dataSet.Fields(1));
  EXPECT_EQ(dataSet.Fields(1).Size(), 16);
  EXPECT_TRUE(dataSet.Fields(0).Required());
  EXPECT_EQ(dataSet.FieldByName("NAME").AsString(), "row1");
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet.FieldByName("Missing"); }), "項目 'Missing' が見つかりません");
  dataSet.Close();
  // Default fields belong to one open, so none remain after Close.
  EXPECT_EQ(dataSet.FieldCount(), 0u);
}

// A persistent field keeps its own settings (the display label) across open and close, and is
// bound by name at open.
TEST(DataSetOpen, BindsPersistentFieldsByNameAndKeepsThem) {
  TListDataSet dataSet(Rows(1));
  auto& name = dataSet.AddField(std::make_unique<TStringField>());
  name.SetFieldName("name");
  name.SetDisplayLabel("Who");
  dataSet.Open();
  EXPECT_FALSE(dataSet.DefaultFields());
  ASSERT_EQ(dataSet.FieldCount(), 1u);
  // FieldNo is the 1-based number of the bound definition ("name" is the second); it goes back to
  // 0 once closed.
  EXPECT_EQ(name.FieldNo(), 2);
  EXPECT_EQ(name.AsString(), "row1");
  EXPECT_EQ(name.DisplayLabel(), "Who");
  EXPECT_EQ(DatabaseErrorOf([&] { name.SetFieldName("ID"); }), "Cannot perform this operation on an open dataset");
  dataSet.Close();
  EXPECT_EQ(dataSet.FieldCount(), 1u);
  EXPECT_EQ(name.FieldNo(), 0);
}

// Both a name with no definition and a field of the wrong kind fail the open, and the dataset is
// left inactive.
TEST(DataSetOpen, AFieldThatDoesNotFitItsDefinitionLeavesTheDataSetClosed) {
  TListDataSet unknown(Rows(1));
  unknown.AddField(std::make_unique<TStringField>()).SetFieldName("Other");
  EXPECT_EQ(DatabaseErrorOf([&] { unknown.Open(); }), "項目 'Other' が見つかりません");
  EXPECT_FALSE(unknown.Active());

  TListDataSet wrongKind(Rows(1));
  wrongKind.AddField(std::make_unique<TStringField>()).SetFieldName("ID");
  EXPECT_EQ(DatabaseErrorOf([&] { wrongKind.Open(); }), "Field 'ID' does not suit the type of its definition");
  EXPECT_FALSE(wrongKind.Active());
}

TEST(DataSetStates, MisuseRaisesTheFrameworkErrors) {
  TListDataSet closed(Rows(1));
  // On a closed dataset the closed-dataset error comes first, before any read-only check.
  EXPECT_EQ(DatabaseErrorOf([&] { closed.Append(); }), "Cannot perform this operation on a closed dataset");
  EXPECT_EQ(DatabaseErrorOf([&] { closed.RecordCount(); }), "Cannot perform this operation on a closed dataset");

  TListDataSet dataSet(Rows(1));
  dataSet.Open();
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet.Post(); }), "Dataset not in edit or insert mode");
  dataSet.SetReadOnly(true);
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet.Edit(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet.Append(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet.Delete(); }), "Cannot modify a read-only dataset");
  // The refused Edit, Append and Delete leave the state unchanged.
  EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);

  TListDataSet empty;
  empty.Open();
  EXPECT_EQ(DatabaseErrorOf([&] { empty.Delete(); }), "Cannot perform this operation on an empty dataset");
}

// The appended record starts with null fields; SetAsString("7") on the integer ID is converted and
// reads back as 7.
TEST(DataSetChanges, AppendPostsOrCancelsEachNewRecord) {
  TListDataSet dataSet(Rows(2));
  dataSet.Open();
  dataSet.Append();
  EXPECT_EQ(dataSet.State(), TDataSetState::dsInsert);
  EXPECT_TRUE(dataSet.FieldByName("ID").IsNull());
  dataSet.FieldByName("ID").SetAsString("7");
  dataSet.FieldByName("Name").SetAsString("seven");
  EXPECT_TRUE(dataSet.Modified());
  dataSet.Post();
  EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "seven");

  dataSet.Append();
  dataSet.FieldByName("ID").SetAsInteger(8);
  // Cancel drops the unposted record without touching the rows and returns to the record active
  // before Append.
  dataSet.Cancel();
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 7);  // back on the record before it
  EXPECT_EQ(dataSet.Rows(), (std::vector<TRow>{{1, "row1"}, {2, "row2"}, {7, "seven"}}));
  EXPECT_EQ(dataSet.RecordCount(), 3);
}

TEST(DataSetChanges, InsertEditAndDeleteWorkOnTheActiveRecord) {
  TListDataSet dataSet(Rows(3));
  dataSet.Open();
  dataSet.Next();
  // Insert puts the new record before the active one (ID 2), so 9 lands between 1 and 2.
  dataSet.Insert();
  dataSet.FieldByName("ID").SetAsInteger(9);
  dataSet.Post();
  EXPECT_THAT(WalkIds(dataSet), ElementsAre(1, 9, 2, 3));

  dataSet.First();
  dataSet.Next();
  dataSet.Edit();
  dataSet.FieldByName("Name").SetAsString("nine");
  dataSet.Next();  // a modified edit is posted before the move
  EXPECT_EQ(dataSet.Rows()[1], (TRow{9, "nine"}));
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 2);

  // With ID 2 deleted, the active record becomes the following neighbour, ID 3.
  dataSet.Delete();
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 3);  // the neighbour
  EXPECT_THAT(WalkIds(dataSet), ElementsAre(1, 9, 3));
}

TEST(DataSetChanges, AFailedPostKeepsTheRecordForAnotherTry) {
  TListDataSet dataSet(Rows(1));
  dataSet.Open();
  int failures = 1;
  // failures starts at 1, so only the first Post throws (1 > 0), and the second passes (0 > 0 is
  // false).
  dataSet.BeforePost = [&](TDataSet&) {
    if (failures-- > 0) throw EDatabaseError("refused");
  };
  dataSet.Append();
  dataSet.FieldByName("ID").SetAsInteger(5);
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet.Post(); }), "refused");
  // The failed post leaves the insert pending with the value already written, so Post can simply
  // be called again.
  EXPECT_EQ(dataSet.State(), TDataSetState::dsInsert);
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 5);
  dataSet.Post();
  EXPECT_THAT(WalkIds(dataSet), ElementsAre(1, 5));
}

TEST(DataSetEvents, RunAroundEachOperationInOrder) {
  TListDataSet dataSet(Rows(1));
  std::vector<std::string> calls;
  const auto record = [&](std::string name) { return [&calls, name](TDataSet&) { calls.push_back(name); }; };
  dataSet.BeforeOpen = record("BeforeOpen");
  dataSet.AfterOpen = record("AfterOpen");
  dataSet.BeforeInsert = record("BeforeInsert");
  dataSet.OnNewRecord = record("OnNewRecord");
  dataSet.AfterInsert = record("AfterInsert");
  dataSet.BeforePost = record("BeforePost");
  dataSet.AfterPost = record("AfterPost");
  dataSet.BeforeClose = record("BeforeClose");
  dataSet.BeforeCancel = record("BeforeCancel");
  dataSet.AfterClose = record("AfterClose");
  dataSet.Open();
  dataSet.Append();
  dataSet.FieldByName("ID").SetAsInteger(2);
  dataSet.Post();
  dataSet.Append();
  // No handler is set for AfterCancel, so the expected list ends BeforeClose, BeforeCancel,
  // AfterClose.
  dataSet.Close();  // the pending insert is cancelled first
  EXPECT_THAT(calls, ElementsAre("BeforeOpen", "AfterOpen", "BeforeInsert", "OnNewRecord", "AfterInsert",
                                 "BeforePost", "AfterPost", "BeforeInsert", "OnNewRecord", "AfterInsert",
                                 "BeforeClose", "BeforeCancel", "AfterClose"));
  // The name was never set for ID 2, and the posted row holds an empty string.
  EXPECT_THAT(dataSet.Rows(), ElementsAre(TRow{1, "row1"}, TRow{2, ""}));
}

TEST(DataSetNavigation, WalksBothWaysAndReportsTheEnds) {
  TListDataSet dataSet(Rows(4));
  dataSet.Open();
  EXPECT_TRUE(dataSet.Bof());
  // From the first record, MoveBy(2) reaches the third; MoveBy(5) from there can move only 1 of 4
  // records and then sets Eof.
  EXPECT_EQ(dataSet.MoveBy(2), 2);
  EXPECT_EQ(dataSet.RecNo(), 3);
  EXPECT_EQ(dataSet.MoveBy(5), 1);
  EXPECT_TRUE(dataSet.Eof());
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 4);
  dataSet.Last();
  dataSet.Prior();
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 3);
  const TBookmark bookmark = dataSet.GetBookmark();
  dataSet.First();
  dataSet.GotoBookmark(bookmark);
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 3);
  // From record 3 only two steps back are possible, so -9 yields -2 and Bof.
  EXPECT_EQ(dataSet.MoveBy(-9), -2);
  EXPECT_TRUE(dataSet.Bof());

  TListDataSet empty;
  empty.Open();
  // An empty dataset is at both ends at once, and its fields read null.
  EXPECT_TRUE(empty.Bof() && empty.Eof() && empty.IsEmpty());
  EXPECT_TRUE(empty.FieldByName("ID").IsNull());
}

TEST(DataSetNavigation, RefreshShowsChangesMadeUnderTheCursor) {
  TListDataSet dataSet(Rows(3));
  dataSet.Open();
  dataSet.Next();
  // The rows change under the dataset without it being told; only Refresh reads them again,
  // keeping the cursor on the second record.
  dataSet.ReplaceRows({{1, "a"}, {2, "changed"}});
  dataSet.Refresh();
  EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "changed");
  EXPECT_THAT(WalkIds(dataSet), ElementsAre(1, 2));
}

}  // namespace
}  // namespace kura::platform
