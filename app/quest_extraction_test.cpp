/*
 * Tests how quest rows are extracted from page text. Row and Page build a cp932 page in the
 * browser's upper-case serialisation, and OnlyRowWithCell swaps one of the nine plain cells and
 * expects exactly one row back. The cases check each cell's conversion, the derived numbers and
 * the drop verdict. They also check that cells are located purely by the "<TR", "<TD>" and "</TD>"
 * markers.
 */
#include "app/quest_extraction.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/charset.h"

namespace questlist {
namespace {

// Test texts are written in UTF-8 and converted here, because the extraction reads cp932 bytes.
std::string Cp932(std::string_view utf8) { return kura::platform::Utf8ToCp932(utf8); }

using Cells = std::vector<std::string>;

// Wraps each cell in the exact markers the extraction looks for and ends the row with a newline,
// as in the serialised page.
std::string Row(const Cells& cells) {
  std::string row = "<TR>";
  for (const std::string& cell : cells) row += "<TD>" + cell + "</TD>";
  return row + "</TR>\n";
}

// A page as the browser serialises it: a header row, then the given rows.
std::string Page(const std::string& rows) {
  // The header row is the page's first "<TR" and is skipped, so only the rows passed in are read.
  return "<HEAD></HEAD><BODY><TABLE><TBODY><TR><TH>LV</TH><TH>" + Cp932("クエスト名") +
         "</TH></TR>\n" + rows + "</TBODY></TABLE></BODY>";
}

// Cell order is Level, QName, Basyo, Jikan, KKin, HKinS, HRPS, Irai, Jyouken; HKin and HRP have no
// cell of their own.
Cells PlainCells() { return {"LV1", "name", "place", "50", "300z", "1200z", "30", "task", "HR31"}; }

QuestRow OnlyRowWithCell(std::size_t index, const std::string& text) {
  Cells cells = PlainCells();
  cells[index] = text;
  const std::vector<QuestRow> rows = ExtractQuestRows(Page(Row(cells)));
  EXPECT_EQ(rows.size(), 1u);
  // A default row is returned when the count is off, so the caller's field read stays valid after
  // the failed expectation.
  return rows.empty() ? QuestRow{} : rows.front();
}

TEST(ExtractQuestRows, SkipsTheHeaderAndReadsEveryFurtherRow) {
  const Cells first = {Cp932("ＬＶ１２"), Cp932("<B>春祭</B>2010/04/07~2010/04/21"),
                       Cp932("森丘<BR>沼地"), Cp932("50分"), "<I>300z</I>",
                       "1200z<BR>600z", "30<BR>15", Cp932("リオレウス<BR>１頭"),
                       Cp932("<B>ＨＲ３１</B>以上")};
  const std::vector<QuestRow> rows = ExtractQuestRows(Page(Row(first) + Row(PlainCells())));
  ASSERT_EQ(rows.size(), 2u);
  const QuestRow& row = rows[0];
  // The full-width level is made half width, then its two leading bytes are dropped, leaving "12".
  EXPECT_EQ(row.Level, "12");
  // Tags are removed and the half-width "~" becomes the full-width tilde.
  EXPECT_EQ(row.QName, Cp932("春祭2010/04/07～2010/04/21"));
  // In place and task "<BR>" becomes "/"; in rewards and points it becomes ",".
  EXPECT_EQ(row.Basyo, Cp932("森丘/沼地"));
  EXPECT_EQ(row.Jikan, Cp932("50分"));
  EXPECT_EQ(row.KKin, "300z");
  EXPECT_EQ(row.HKinS, "1200z,600z");
  EXPECT_EQ(row.HKin, 1200);
  EXPECT_EQ(row.HRPS, "30,15");
  EXPECT_EQ(row.HRP, 30);
  // The task is made half width, katakana included.
  EXPECT_EQ(row.Irai, Cp932("ﾘｵﾚｳｽ/1頭"));
  EXPECT_EQ(row.Jyouken, Cp932("HR31以上"));
  EXPECT_FALSE(row.Dropped);
  EXPECT_EQ(rows[1].Level, "1");
  EXPECT_EQ(rows[1].Jyouken, "HR31");
}

TEST(ExtractQuestRows, TurnsEachCellIntoItsValue) {
  using Field = std::string QuestRow::*;
  struct Case {
    const char* what;
    std::size_t cell;
    std::string text;
    Field field;
    std::string expected;
  } const cases[] = {
      {"level from full width", 0, Cp932("ＬＶ１"), &QuestRow::Level, "1"},
      {"level of two bytes", 0, "LV", &QuestRow::Level, ""},
      {"level takes three bytes", 0, "LV12345", &QuestRow::Level, "123"},
      {"name keeps a full-width tilde", 1, Cp932("名前～その2"), &QuestRow::QName, Cp932("名前～その2")},
      {"name keeps 円, whose trail byte is \"~\"", 1, Cp932("円~"), &QuestRow::QName, Cp932("円～")},
      {"place with upper-case break", 2, "A<BR>B", &QuestRow::Basyo, "A/B"},
      {"place with lower-case break", 2, "A<br>B", &QuestRow::Basyo, "A<br>B"},
      {"place stays full width", 2, Cp932("ＡＢ"), &QuestRow::Basyo, Cp932("ＡＢ")},
      {"time unchanged", 3, "<B>50</B>", &QuestRow::Jikan, "<B>50</B>"},
      {"fee without tags, full width", 4, Cp932("<B>３００</B>"), &QuestRow::KKin, Cp932("３００")},
      {"reward cut to 16", 5, "000000000000001234", &QuestRow::HKinS, "0000000000000012"},
      {"points cut to 16", 6, "1<BR>2<BR>3<BR>4<BR>5<BR>6<BR>7<BR>8<BR>9", &QuestRow::HRPS,
       "1,2,3,4,5,6,7,8,"},
      {"task half width", 7, Cp932("ガ<BR>ＡＢ"), &QuestRow::Irai, Cp932("ｶﾞ/AB")},
      {"condition cut to 20 through a kanji", 8, Cp932("HR31以上 条件条件条件条件"),
       &QuestRow::Jyouken, Cp932("HR31以上 条件条件条") + "\x8C"},
      {"condition with nested tags", 8, "x<a<b>c>y", &QuestRow::Jyouken, "x"},
      {"condition with an unclosed tag", 8, "HR<B", &QuestRow::Jyouken, "HR"},
  };
  // Each case replaces one cell and compares the field its member pointer names. The 20-byte cut
  // counts bytes: "HR31以上 " is 9 bytes and five kanji add 10, so the twentieth byte is the first
  // byte of the next kanji.
  for (const Case& c : cases) {
    EXPECT_EQ(OnlyRowWithCell(c.cell, c.text).*c.field, c.expected) << c.what;
  }
}

TEST(ExtractQuestRows, DerivesNumbersFromTheStoredTexts) {
  struct Case {
    std::size_t cell;
    std::string text;
    int32_t hkin, hrp;
  } const cases[] = {
      {5, "1200z<BR>600z", 1200, 30},
      {6, "abc", 1200, 0},
      {5, "000000000000001234", 12, 30},  // only the first 16 bytes are stored
      {5, "99999999999z", 0, 30},         // beyond 32 bits
      {6, "2147483647", 1200, 2147483647},
  };
  // HKin and HRP come from the leading digits of the stored 16-byte texts. "000000000000001234" is
  // stored as "0000000000000012" and gives 12, and a value past 32 bits gives 0.
  for (const Case& c : cases) {
    const QuestRow row = OnlyRowWithCell(c.cell, c.text);
    EXPECT_EQ(row.HKin, c.hkin) << c.text;
    EXPECT_EQ(row.HRP, c.hrp) << c.text;
  }
}

// The verdict reads the stored Jyouken, which has its tags removed, is made half width and is cut
// to 20 bytes. A net-café name that starts after byte 20 therefore keeps the row.
TEST(ExtractQuestRows, DropsNetCafeQuestsByTheStoredCondition) {
  const std::pair<std::string, bool> cases[] = {
      {Cp932("ネットカフェ限定"), true},
      {Cp932("ﾈｯﾄｶﾌｪ限定"), true},
      {Cp932("<B>ＨＲ３１以上　ネットカフェ</B>"), true},  // fits 20 bytes once half width
      {Cp932("条件条件条件条件条件ネットカフェ"), false},     // only after byte 20
      {Cp932("HR31以上"), false},
      {Cp932("ネット"), false},
  };
  for (const auto& [condition, dropped] : cases) {
    EXPECT_EQ(OnlyRowWithCell(8, condition).Dropped, dropped) << kura::platform::Cp932ToUtf8(condition);
  }
}

TEST(ExtractQuestRows, CellsAreFoundByMarkersOnly) {
  // The first row lacks a cell: it takes the next row's first cell as its ninth, and the
  // second row runs out of cells.
  Cells shortRow = PlainCells();
  shortRow.pop_back();
  Cells second = PlainCells();
  second[0] = "LV9";
  // The first row has eight cells, so its ninth is the next row's "LV9". The second row then
  // starts at "name", whose level loses two bytes to become "me", and its last cell "HR31" lands
  // in Irai.
  const std::vector<QuestRow> rows = ExtractQuestRows(Page(Row(shortRow) + Row(second)));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Jyouken, "LV9");
  EXPECT_EQ(rows[1].Level, "me");
  EXPECT_EQ(rows[1].Irai, "HR31");
  EXPECT_EQ(rows[1].Jyouken, "");

  // '<TD class=x>' is not a cell start: the row's cells begin at its second cell.
  const std::vector<QuestRow> classed =
      ExtractQuestRows(Page("<TR><TD class=x>LV5</TD>" + Row(PlainCells()).substr(4)));
  // "<TD class=x>" is not a cell start, so the first match is "<TD>LV1", read as "1".
  ASSERT_EQ(classed.size(), 1u);
  EXPECT_EQ(classed[0].Level, "1");
}

TEST(ExtractQuestRows, MissingMarkersGiveEmptyValues) {
  // No "</TD>" at all: every cell is empty, yet each "<TR" still yields a row.
  const std::vector<QuestRow> rows = ExtractQuestRows(Page("<TR><TD>LV1<TR><TD>x"));
  // A cell without its "</TD>" is empty, and every value derived from it is zero or false.
  ASSERT_EQ(rows.size(), 2u);
  for (const QuestRow& row : rows) {
    EXPECT_EQ(row.Level, "");
    EXPECT_EQ(row.Jyouken, "");
    EXPECT_EQ(row.HKin, 0);
    EXPECT_FALSE(row.Dropped);
  }
}

TEST(ExtractQuestRows, PagesWithoutFurtherRowsYieldNothing) {
  const std::string pages[] = {
      "",
      "<HTML>error</HTML>",
      Page(""),
      "<table><tr><td>header</td></tr><tr><td>a</td></tr></table>",  // tags not upper case
  };
  // The first "<TR" is always skipped, so a lone header gives no row; lower-case tags match no
  // marker at all.
  for (const std::string& page : pages) EXPECT_TRUE(ExtractQuestRows(page).empty()) << page;
}

}  // namespace
}  // namespace questlist
