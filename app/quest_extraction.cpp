/*
 * Turns the text of one quest page into quest rows. The row count comes from the "<TR" marks after
 * the first one, while the cells are read nine at a time from the text after the second mark,
 * without looking at row boundaries. MakeRow then cleans each cell: it converts to half width,
 * strips tags, replaces "<BR>", cuts values to their field sizes and takes the numbers for HKin
 * and HRP. A row whose condition contains the kNetCafe marker is flagged Dropped.
 */
#include "app/quest_extraction.h"

#include <array>

#include "app/quest_table.h"
#include "app/text_routines.h"
#include "platform/text/charset.h"

namespace questlist {
namespace {

constexpr std::string_view kRowStart = "<TR";
constexpr std::string_view kCellStart = "<TD>";
constexpr std::string_view kCellEnd = "</TD>";
constexpr std::string_view kLineBreak = "<BR>";
constexpr std::string_view kFullWidthTilde = "\x81\x60";  // ～
constexpr std::string_view kNetCafe = "\xC8\xAF\xC4\xB6\xCC\xAA";  // ﾈｯﾄｶﾌｪ in half-width katakana
constexpr std::size_t kCellsPerRow = 9;

// Plain byte count: "<" is never the trail byte of a double-byte character.
int32_t CountRowStarts(std::string_view text) {
  int32_t count = 0;
  for (std::size_t found = text.find(kRowStart); found != std::string_view::npos;
       found = text.find(kRowStart, found + kRowStart.size())) {
    ++count;
  }
  return count;
}

// Consumes the next cell from the front of `rest`. Without "<TD>" the text stays where it
// is; without "</TD>" the cell is empty.
std::string TakeCell(std::string& rest) {
  // The front of the text up to the cell's start is dropped; the end marker of this cell is
  // skipped when the next call looks for the next "<TD>".
  rest = CutAfter(kCellStart, rest);
  return CutBefore(kCellEnd, rest);
}

std::string HalfWidthWithFullWidthTilde(std::string_view text) {
  // ToHalfWidth also turns the full-width tilde into "~", so every "~" is turned back into the
  // cp932 full-width tilde afterwards.
  return ReplaceAll(ToHalfWidth(text), "~", kFullWidthTilde);
}

QuestRow MakeRow(const std::array<std::string, kCellsPerRow>& cell) {
  QuestRow row;
  row.Level = ToHalfWidth(cell[0]);
  // The first two bytes are dropped and at most three are kept, so "xx1234" gives "123" and a
  // value of two bytes or fewer gives an empty Level.
  row.Level = row.Level.size() > 2 ? row.Level.substr(2, 3) : std::string();
  row.QName = HalfWidthWithFullWidthTilde(StripTags(cell[1]));
  row.Basyo = ReplaceAll(cell[2], kLineBreak, "/");
  row.Jikan = cell[3];
  row.KKin = StripTags(cell[4]);
  row.HKinS = CutToFieldSize(ReplaceAll(cell[5], kLineBreak, ","), kHKinSSize);
  // The number is read from HKinS after it has been cut to its field size, so it comes from the
  // text that is stored.
  row.HKin = LeadingNumber(row.HKinS);
  row.HRPS = CutToFieldSize(ReplaceAll(cell[6], kLineBreak, ","), kHRPSSize);
  row.HRP = LeadingNumber(row.HRPS);
  row.Irai = ToHalfWidth(ReplaceAll(cell[7], kLineBreak, "/"));
  row.Jyouken = CutToFieldSize(HalfWidthWithFullWidthTilde(StripTags(cell[8])), kJyoukenSize);
  // The marker is searched for with a cp932-aware search, so trail bytes of double-byte characters
  // are not taken as the start of a match.
  row.Dropped = kura::platform::FindCp932(row.Jyouken, kNetCafe) != std::string_view::npos;
  return row;
}

}  // namespace

std::vector<QuestRow> ExtractQuestRows(std::string_view pageText) {
  // The first "<TR" is treated as the page's title row, so only the marks after it are counted.
  const int32_t rowCount = CountRowStarts(CutAfter(kRowStart, pageText));
  std::string rest = CutAfter(kRowStart, CutAfter(kRowStart, pageText));
  std::vector<QuestRow> rows;
  for (int32_t i = 0; i < rowCount; ++i) {
    std::array<std::string, kCellsPerRow> cells;
    for (std::string& cell : cells) cell = TakeCell(rest);
    rows.push_back(MakeRow(cells));
  }
  return rows;
}

}  // namespace questlist
