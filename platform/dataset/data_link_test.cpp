/*
 * Drives TDataLink through a TListDataSet and a TDataSource. It covers a three-record window over
 * six rows, notifications while appending, posting and deleting, a ring sized by the largest link,
 * and links and datasets that detach when one is destroyed first.
 */
#include "platform/dataset/data_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dataset/data_set_test_support.h"
#include "platform/dataset/data_source.h"

namespace kura::platform {
namespace {

using dataset_test::TListDataSet;
using dataset_test::TRow;
using ::testing::ElementsAre;

// A grid's view: the IDs of the rows it holds and what it was told.
class TGridLink : public TDataLink {
 public:
  // Reads each held row by making it the dataset's active record in turn, then restores the record
  // that was active.
  std::vector<std::int64_t> VisibleIds() {
    std::vector<std::int64_t> ids;
    const std::int32_t active = ActiveRecord();
    for (std::int32_t row = 0; row < RecordCount(); ++row) {
      SetActiveRecord(row);
      ids.push_back(DataSet()->FieldByName("ID").AsInteger());
    }
    SetActiveRecord(active);
    return ids;
  }

  int activeChanges = 0;
  int dataChanges = 0;
  int fieldChanges = 0;
  int editingChanges = 0;
  std::vector<std::int32_t> scrolls;

 protected:
  void ActiveChanged() override { ++activeChanges; }
  void DataSetChanged() override { ++dataChanges; }
  void DataSetScrolled(std::int32_t distance) override { scrolls.push_back(distance); }
  // Counts only field changes; a change to the whole record passes a null field.
  void RecordChanged(TField* field) override { fieldChanges += field != nullptr ? 1 : 0; }
  void EditingChanged() override { ++editingChanges; }
};

std::vector<TRow> Rows(int count) {
  std::vector<TRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({i, ""});
  return rows;
}

class DataLinkTest : public ::testing::Test {
 protected:
  // The buffer count is set before attaching, so the dataset sizes its ring to 3 when the link
  // joins.
  DataLinkTest() {
    source.SetDataSet(&dataSet);
    link.SetBufferCount(3);
    link.SetDataSource(&source);
  }

  TListDataSet dataSet{Rows(6)};
  TDataSource source;
  TGridLink link;
};

TEST_F(DataLinkTest, AWindowOfRecordsFollowsTheActiveOne) {
  EXPECT_FALSE(link.Active());
  dataSet.Open();
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(link.activeChanges, 1);
  EXPECT_THAT(link.VisibleIds(), ElementsAre(1, 2, 3));
  dataSet.Next();
  dataSet.Next();
  EXPECT_EQ(link.ActiveRecord(), 2);
  dataSet.Next();  // past the window: it moves down one record
  EXPECT_THAT(link.VisibleIds(), ElementsAre(2, 3, 4));
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), 4);
  // The first two moves stay inside the window. The third reads record 4 into a full ring, which
  // shifts the ring by -1, and the link reports this as a scroll of 1.
  EXPECT_THAT(link.scrolls, ElementsAre(0, 0, 1));
  dataSet.Last();
  EXPECT_THAT(link.VisibleIds(), ElementsAre(4, 5, 6));
  EXPECT_EQ(link.ActiveRecord(), 2);
  // Going back four from record 6 reads records 3 and 2 in front of the ring, so the active record
  // ends at the top of the window.
  dataSet.MoveBy(-4);
  EXPECT_THAT(link.VisibleIds(), ElementsAre(2, 3, 4));
  EXPECT_EQ(link.ActiveRecord(), 0);
}

TEST_F(DataLinkTest, ChangesAreReportedAndTheWindowReadAgain) {
  dataSet.Open();
  dataSet.Last();
  dataSet.Append();
  EXPECT_TRUE(link.Editing());
  // Appending to a full ring drops its first record and puts the zeroed new record last, so that
  // record's ID reads 0 until it is set.
  EXPECT_THAT(link.VisibleIds(), ElementsAre(5, 6, 0));
  dataSet.FieldByName("ID").SetAsInteger(7);
  EXPECT_EQ(link.fieldChanges, 1);
  dataSet.Post();
  EXPECT_FALSE(link.Editing());
  // One change comes on entering insert state and one on posting.
  EXPECT_EQ(link.editingChanges, 2);
  EXPECT_THAT(link.VisibleIds(), ElementsAre(5, 6, 7));
  dataSet.Delete();
  EXPECT_THAT(link.VisibleIds(), ElementsAre(4, 5, 6));
  dataSet.Close();
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.RecordCount(), 0);
}

TEST_F(DataLinkTest, TheLargestLinkSetsTheRingSize) {
  dataSet.Open();
  TGridLink tall;
  tall.SetBufferCount(5);
  tall.SetDataSource(&source);
  EXPECT_THAT(tall.VisibleIds(), ElementsAre(1, 2, 3, 4, 5));
  source.SetEnabled(false);
  EXPECT_FALSE(tall.Active());
  source.SetEnabled(true);
  // The other link keeps the ring at 3, while this link's window shows only the first two records.
  tall.SetBufferCount(2);
  EXPECT_THAT(tall.VisibleIds(), ElementsAre(1, 2));
}

TEST(DataSourceTest, OutlivedDataSetsAndLinksDetachThemselves) {
  TDataSource source;
  auto link = std::make_unique<TGridLink>();
  link->SetDataSource(&source);
  {
    TListDataSet dataSet(Rows(2));
    source.SetDataSet(&dataSet);
    dataSet.Open();
    EXPECT_TRUE(link->Active());
  }
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(source.State(), TDataSetState::dsInactive);
  // The link removes itself from the source when destroyed, so opening another dataset on that
  // source reaches no destroyed link.
  link.reset();
  TListDataSet other(Rows(1));
  source.SetDataSet(&other);
  other.Open();
}

}  // namespace
}  // namespace kura::platform
