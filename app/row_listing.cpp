/*
 * Writes one tab-separated UTF-8 line per quest row. Each string value is first cut to its field
 * size with CutToFieldSize, then converted from cp932 and escaped. The two integers and the
 * stored/dropped mark follow. With a ColourReference, the colours CellTextColour picks for the cut
 * Jyouken and QName values are appended as names.
 */
#include "app/row_listing.h"

#include <string_view>
#include <vector>

#include "app/cell_colour.h"
#include "app/quest_table.h"
#include "platform/text/charset.h"

namespace questlist {

// Escapes after the conversion to UTF-8: in cp932 a backslash byte can be the trail byte
// of a double-byte character.
std::string EscapedUtf8(std::string_view cp932) {
  // Escaping works on the converted UTF-8 bytes. There a backslash byte can only be the ASCII
  // character, so a cp932 character such as ソ is never broken up.
  std::string escaped;
  for (const char c : kura::platform::Cp932ToUtf8(cp932)) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      case '\n': escaped += "\\n"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string_view ColourName(std::optional<TTextColour> colour) {
  if (!colour) return "none";
  // Any colour other than tcRed is written "blue".
  return *colour == TTextColour::tcRed ? "red" : "blue";
}

std::string QuestRowLine(const QuestRow& row, const std::optional<ColourReference>& reference) {
  // QName and Jyouken are cut once and used both for their columns and for the colour rule, so the
  // colour judges the same text the line shows. Because the cut is a plain byte cut, a double-byte
  // character split at the end converts to "?", as in "洞?" in the tests.
  const std::string qName = CutToFieldSize(row.QName, kQNameSize);
  const std::string jyouken = CutToFieldSize(row.Jyouken, kJyoukenSize);
  std::vector<std::string> columns = {
      EscapedUtf8(CutToFieldSize(row.Level, kLevelSize)),
      EscapedUtf8(qName),
      EscapedUtf8(CutToFieldSize(row.Basyo, kBasyoSize)),
      EscapedUtf8(CutToFieldSize(row.Jikan, kJikanSize)),
      EscapedUtf8(CutToFieldSize(row.KKin, kKKinSize)),
      EscapedUtf8(CutToFieldSize(row.HKinS, kHKinSSize)),
      std::to_string(row.HKin),
      EscapedUtf8(CutToFieldSize(row.HRPS, kHRPSSize)),
      std::to_string(row.HRP),
      EscapedUtf8(CutToFieldSize(row.Irai, kIraiSize)),
      EscapedUtf8(jyouken),
      row.Dropped ? "dropped" : "stored",
  };
  // Without a reference the line has 12 columns; with one it has 14.
  if (reference) {
    columns.emplace_back(ColourName(CellTextColour("Jyouken", jyouken, reference->ownHR, reference->today)));
    columns.emplace_back(ColourName(CellTextColour("QName", qName, reference->ownHR, reference->today)));
  }
  std::string line;
  for (const std::string& column : columns) {
    // Comparing addresses puts a tab before every column except the first, even when two columns
    // hold equal text.
    if (&column != &columns.front()) line += '\t';
    line += column;
  }
  return line += '\n';
}

}  // namespace questlist
