/*
 * Renders the rows of an open quest query as text, one line per record under a title line. Each
 * value is taken from its column's field, coloured by CellTextColour against the reference HR and
 * date, and then either escaped for TSV or padded to the column width. Padding counts cp932 bytes
 * as terminal columns before the value is converted to UTF-8, and trailing blanks are trimmed from
 * every padded line. In terminal style each coloured cell is wrapped in an ANSI colour and a
 * reset, and TSV lines end with the colour names of the Jyouken and QName cells.
 */
#include "app/grid_listing.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "app/cell_colour.h"
#include "app/quest_query.h"
#include "platform/text/charset.h"

namespace questlist {
namespace {

// `cp932` padded with blanks to `width` terminal columns, aligned as the grid aligns it. A
// cp932 byte takes one terminal column: double-byte characters are full width, single
// bytes half width.
// Control characters from the site (escape sequences, carriage returns) are written "?", so
// that they neither move the terminal's cursor nor break the columns.
std::string Padded(std::string_view cp932, std::size_t width, kura::platform::TAlignment alignment) {
  // A value longer than the width is neither padded nor cut. For example, a 2-byte value in width
  // 5 gets 3 blanks: all 3 before it when right-justified, 1 before and 2 after when centred, and
  // all 3 after otherwise.
  const std::size_t blanks = cp932.size() < width ? width - cp932.size() : 0;
  std::size_t before = 0;
  if (alignment == kura::platform::TAlignment::taRightJustify) before = blanks;
  if (alignment == kura::platform::TAlignment::taCenter) before = blanks / 2;
  std::string text = kura::platform::Cp932ToUtf8(cp932);
  // The scan runs over the UTF-8 text, and all multi-byte UTF-8 bytes are 0x80 or above, so only
  // single-byte control characters are replaced.
  std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
  return std::string(before, ' ') + text + std::string(blanks - before, ' ');
}

std::string_view AnsiColour(std::optional<TTextColour> colour) {
  if (!colour) return {};
  // tcRed gets the ANSI red foreground code, and any other colour gets ANSI blue.
  return *colour == TTextColour::tcRed ? "\x1b[31m" : "\x1b[34m";
}

std::string TitleLine(TListingStyle style) {
  std::string line;
  for (const QuestColumn& column : kQuestColumns) {
    if (&column != &kQuestColumns.front()) line += style == TListingStyle::tsv ? "\t" : " ";
    if (style == TListingStyle::tsv) {
      line += column.title;
    } else {
      // The UTF-8 title is turned into cp932 so that Padded can measure its width in cp932 bytes,
      // the same way it measures the cells.
      line += Padded(kura::platform::Utf8ToCp932(column.title), static_cast<std::size_t>(column.width), column.alignment);
    }
  }
  return line;
}

}  // namespace

std::string GridListing(kura::TKuraQuery& data, const ColourReference& reference, TListingStyle style) {
  std::string listing = TitleLine(style);
  // Trailing blanks left by padding the last title are removed; with all blanks removed, npos + 1
  // wraps to 0 and the line is emptied.
  listing.erase(listing.find_last_not_of(' ') + 1);
  listing += '\n';
  // Each column's field is looked up once here, rather than once per record.
  std::array<const kura::platform::TField*, kQuestColumns.size()> fields{};
  for (std::size_t i = 0; i < kQuestColumns.size(); ++i) fields[i] = &data.FieldByName(kQuestColumns[i].field);
  for (data.First(); !data.Eof(); data.Next()) {
    std::string line;
    std::optional<TTextColour> colours[2];
    for (std::size_t i = 0; i < kQuestColumns.size(); ++i) {
      const QuestColumn& column = kQuestColumns[i];
      const std::string text = fields[i]->AsString();
      const std::optional<TTextColour> colour =
          CellTextColour(column.field, text, reference.ownHR, reference.today);
      // The colours of these two cells are kept for the two trailing TSV columns; they are
      // computed for every style.
      if (column.field == "Jyouken") colours[0] = colour;
      if (column.field == "QName") colours[1] = colour;
      if (i > 0) line += style == TListingStyle::tsv ? "\t" : " ";
      if (style == TListingStyle::tsv) {
        line += EscapedUtf8(text);
        continue;
      }
      const std::string cell = Padded(text, static_cast<std::size_t>(column.width), column.alignment);
      if (style == TListingStyle::terminal && colour) {
        // The padding is coloured along with the text, and the reset keeps the colour from running
        // into the separator and the next cell.
        line += std::string(AnsiColour(colour)) + cell + "\x1b[0m";
      } else {
        line += cell;
      }
    }
    if (style == TListingStyle::tsv) {
      line += "\t" + std::string(ColourName(colours[0])) + "\t" + std::string(ColourName(colours[1]));
    } else {
      line.erase(line.find_last_not_of(' ') + 1);
    }
    listing += line + '\n';
  }
  return listing;
}

}  // namespace questlist
