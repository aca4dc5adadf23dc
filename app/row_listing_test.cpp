/*
 * Tests QuestRowLine on a row built to hit each rule: cut lengths, a split double-byte character,
 * control characters, a cp932 character ending in a backslash byte, an invalid byte, half-width
 * kana, the colour columns and an empty row.
 */
#include "app/row_listing.h"

#include <gtest/gtest.h>

#include "platform/text/charset.h"

namespace questlist {
namespace {

using std::chrono::April;
using std::chrono::year;

// Values are given in UTF-8 for readability and stored as cp932, as the table holds them.
std::string Cp932(std::string_view utf8) { return kura::platform::Utf8ToCp932(utf8); }

// The integer fields keep numbers (1200, 30) that equal their string fields' text.
QuestRow SampleRow() {
  QuestRow row;
  row.Level = "12345";                                    // cut to 4
  row.QName = Cp932("祭\t2010/04/11～2010/04/21");
  row.Basyo = Cp932("A火山地帯の奥地の洞窟");            // 21 bytes: cut through 窟
  row.Jikan = "a\\b\r\n";
  row.KKin = Cp932("ソ") + "\x80";                       // ソ ends in the byte "\"; 80 is no cp932
  row.HKinS = "1200z,600z";
  row.HKin = 1200;
  row.HRPS = "30";
  row.HRP = 30;
  row.Irai = Cp932("ﾘｵﾚｳｽ");
  row.Jyouken = Cp932("HR51以上");
  return row;
}

// Expected: Level "12345" becomes "1234"; the tab in QName becomes \t; Basyo's cut half of 窟
// becomes "?"; Jikan's backslash, CR and LF are escaped; ソ stays whole and the 0x80 byte after it
// becomes "?".
TEST(QuestRowLine, WritesStoredValuesEscapedInUtf8) {
  EXPECT_EQ(QuestRowLine(SampleRow(), std::nullopt),
            "1234\t祭\\t2010/04/11～2010/04/21\tA火山地帯の奥地の洞?\ta\\\\b\\r\\n\tソ?\t"
            "1200z,600z\t1200\t30\t30\tﾘｵﾚｳｽ\tHR51以上\tstored\n");
}

// Own HR 40 and the day 2010-04-10 with the condition "HR51以上" give red for Jyouken, and the
// original QName gives red too. Dropped shows in the twelfth column.
TEST(QuestRowLine, ColoursTheStoredConditionAndName) {
  const ColourReference reference{40, year(2010) / April / 10};
  QuestRow row = SampleRow();
  row.Dropped = true;
  const std::string line = QuestRowLine(row, reference);
  EXPECT_TRUE(line.ends_with("\tHR51以上\tdropped\tred\tred\n")) << line;

  // 40 bytes of "x" push the date range past the 50-byte QName size, and the stored name then gets
  // "none" while Jyouken stays red. This shows the colour rule reads the cut name.
  row.QName = std::string(40, 'x') + Cp932("2010/04/11～2010/04/21");  // stored up to "～"
  EXPECT_TRUE(QuestRowLine(row, reference).ends_with("\tred\tnone\n"));
}

TEST(QuestRowLine, KeepsEmptyColumns) {
  // An empty row still has 12 columns: empty strings, 0 for HKin and HRP, and "stored", because
  // Dropped is false.
  EXPECT_EQ(QuestRowLine(QuestRow{}, std::nullopt), "\t\t\t\t\t\t0\t\t0\t\t\tstored\n");
}

}  // namespace
}  // namespace questlist
