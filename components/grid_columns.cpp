/*
 * Builds the data grid's default columns from a dataset's visible fields and measures their
 * default widths in the grid and title fonts. Rebuild makes one TColumn per visible field in field
 * order, with an index equal to its position among the visible fields only. DefaultColumnWidth
 * measures the cp932 title after Cp932ToQString turns it into Qt text.
 */
#include "components/grid_columns.h"

#include <algorithm>

#include <QFontMetrics>

#include "platform/text/charset.h"

namespace kura {

TColumn::TColumn(std::int32_t index, platform::TField& field, bool bound, int width)
    : index_(index),
      field_(bound ? &field : nullptr),
      fieldName_(field.FieldName()),
      title_(field.DisplayLabel()),
      width_(width),
      alignment_(field.Alignment()) {}

void TDBGridColumns::Rebuild(const platform::TDataSet* dataSet, bool bind, const TColumnFonts& fonts) {
  columns_.clear();
  if (dataSet == nullptr) return;
  for (std::size_t i = 0; i < dataSet->FieldCount(); ++i) {
    platform::TField& field = dataSet->Fields(i);
    if (field.Visible()) {
      columns_.emplace_back(static_cast<std::int32_t>(columns_.size()), field, bind, DefaultColumnWidth(field, fonts));
    }
  }
}

Qt::Alignment QtAlignmentOf(platform::TAlignment alignment) noexcept {
  switch (alignment) {
    case platform::TAlignment::taRightJustify:
      return Qt::AlignRight;
    case platform::TAlignment::taCenter:
      return Qt::AlignHCenter;
    case platform::TAlignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

QString Cp932ToQString(std::string_view cp932) {
  return QString::fromStdU16String(platform::ToUtf16(cp932, platform::kCp932));
}

int DefaultColumnWidth(const platform::TField& field, const TColumnFonts& fonts) {
  const int charWidth = QFontMetrics(fonts.grid).averageCharWidth();
  // Example: DisplayWidth 10 with a 7-pixel average character gives 70 - 3 + 3 = 70 (7 / 2 rounds
  // down to 3). A title 50 pixels wide needs 54, so the width is 70.
  return std::max(field.DisplayWidth() * charWidth - charWidth / 2 + 3,
                  QFontMetrics(fonts.title).horizontalAdvance(Cp932ToQString(field.DisplayLabel())) + 4);
}

}  // namespace kura
