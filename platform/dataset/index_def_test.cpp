/*
 * Checks how the TIndexDef setters keep fields, descending fields and options in step, how an
 * unnamed primary index is shown, and how TIndexDefs refuses duplicate names and picks an index
 * for a field list.
 */
#include "platform/dataset/index_def.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dataset/database_error.h"

namespace kura::platform {
namespace {

TEST(IndexDef, DescendingFieldsAndOptionsFollowEachOther) {
  TIndexDef def;
  def.SetFields("Name;City");
  def.SetOptions(ixDescending);
  EXPECT_EQ(def.DescFields(), "Name;City");

  TIndexDef partly;
  partly.SetFields("Name;RecordID");
  partly.SetDescFields("RecordID");
  EXPECT_EQ(partly.Options() & ixDescending, ixDescending);

  TIndexDef expression;
  expression.SetFields("Name");
  expression.SetOptions(ixExpression);
  // ixExpression hides the stored fields without clearing them; SetFields then replaces them and
  // drops the flag.
  EXPECT_EQ(expression.Fields(), "");
  expression.SetFields("City");
  EXPECT_EQ(expression.Fields(), "City");
  EXPECT_EQ(expression.Options() & ixExpression, 0);
}

TEST(IndexDef, AnUnnamedPrimaryIndexShowsAsPrimary) {
  TIndexDef def;
  def.SetOptions(ixPrimary);
  EXPECT_EQ(def.DisplayName(), "<Primary>");
  def.SetName("ByName");
  EXPECT_EQ(def.DisplayName(), "ByName");
}

TEST(IndexDefs, RefuseADuplicateName) {
  TIndexDefs defs;
  defs.Add("ByName", "Name", ixUnique);
  try {
    defs.Add("BYNAME", "City", 0);
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "インデックス名 'BYNAME' が重複しています");
  }
}

TEST(IndexDefs, FindIndexForFieldsPrefersAWholeMatchThenAPrefix) {
  TIndexDefs defs;
  defs.Add("Names", "Names", 0);
  defs.Add("NameCity", "Name;City", 0);
  defs.Add("NameDown", "Name", ixDescending);
  // "Names" is a different name from "name", and NameDown is descending, so the only fit is the
  // prefix match NameCity.
  EXPECT_EQ(defs.FindIndexForFields("name").Name(), "NameCity");
  defs.Add("NameOnly", "Name", 0);
  // An exact one-field list now exists, and it wins over the earlier prefix match.
  EXPECT_EQ(defs.FindIndexForFields("Name").Name(), "NameOnly");
  EXPECT_EQ(defs.FindIndexForFields("Name;City").Name(), "NameCity");
  try {
    // No index so far has ixCaseInsensitive, so a case-insensitive request finds none.
    defs.FindIndexForFields("Name", true);
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "項目 'Name' のインデックスを持っていません");
  }
  defs.Add("NoCase", "Name", ixCaseInsensitive);
  EXPECT_EQ(defs.FindIndexForFields("Name", true).Name(), "NoCase");
}

TEST(IndexDefs, SplitFieldNamesDropsBlanksAndEmptyNames) {
  EXPECT_THAT(SplitFieldNames(" Name ; City;;x"), ::testing::ElementsAre("Name", "City", "x"));
  EXPECT_TRUE(SplitFieldNames("").empty());
}

}  // namespace
}  // namespace kura::platform
