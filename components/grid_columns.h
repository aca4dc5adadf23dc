#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QString>
#include <Qt>

#include "platform/dataset/data_set.h"
#include "platform/dataset/field.h"

namespace kura {

// One column of the data grid: the field it shows and how it shows it. The title (cp932)
// and alignment are copied from the field when the column is made; the width is the
// column's own and follows the user's resizing.
class TColumn {
 public:
  // Column `index` of the grid, showing `field`, bound to it when `bound` (the dataset is
  // active).
  TColumn(std::int32_t index, platform::TField& field, bool bound, int width);

  // The column's position in the grid, from 0.
  std::int32_t Index() const noexcept { return index_; }
  // The field shown; null while the dataset is inactive (its fields may then be gone).
  platform::TField* Field() const noexcept { return field_; }
  // The field's name, also while unbound.
  const std::string& FieldName() const noexcept { return fieldName_; }
  // The field's DisplayLabel, cp932.
  const std::string& Title() const noexcept { return title_; }
  // In pixels, without the grid line.
  int Width() const noexcept { return width_; }
  // Requires width >= 0.
  void SetWidth(int width) noexcept { width_ = width; }
  // How the cells' texts are aligned: the field's.
  platform::TAlignment Alignment() const noexcept { return alignment_; }

 private:
  std::int32_t index_;
  platform::TField* field_;
  std::string fieldName_;
  std::string title_;
  int width_;
  platform::TAlignment alignment_;
};

// The fonts the default column widths are measured in.
struct TColumnFonts {
  QFont grid;
  QFont title;
};

// The grid's default columns: one per visible field of the dataset, in field order.
class TDBGridColumns {
 public:
  std::size_t Count() const noexcept { return columns_.size(); }
  // Requires index < Count() (std::out_of_range otherwise).
  const TColumn& operator[](std::size_t index) const { return columns_.at(index); }
  TColumn& operator[](std::size_t index) { return columns_.at(index); }

  // Makes the columns again from the visible fields of `dataSet` (none when null), with
  // default widths measured in `fonts`; with `bind` (requires an active dataset) each
  // column keeps its field.
  void Rebuild(const platform::TDataSet* dataSet, bool bind, const TColumnFonts& fonts);

 private:
  std::vector<TColumn> columns_;
};

// The horizontal Qt alignment of a field alignment.
Qt::Alignment QtAlignmentOf(platform::TAlignment alignment) noexcept;

// A cp932 engine text as Qt shows it; bytes that are not cp932 become "?".
QString Cp932ToQString(std::string_view cp932);

// The default width of a column of `field` in pixels: DisplayWidth average characters of
// the grid font less half a character plus 3, at least the title's width in the title
// font plus 4.
int DefaultColumnWidth(const platform::TField& field, const TColumnFonts& fonts);

}  // namespace kura
