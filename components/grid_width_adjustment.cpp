#include "components/grid_width_adjustment.h"

namespace kura {

namespace {

void CapAtHalfClient(std::vector<int>& widths, int gridLineWidth, int clientWidth) {
  const int half = clientWidth / 2;
  for (int& width : widths) {
    if (width + gridLineWidth > half) width = half;
  }
}

void FitToClient(std::vector<int>& widths, int gridLineWidth, int clientWidth) {
  int total = 0;
  for (const int width : widths) total += width + gridLineWidth;
  // Walks from the last column towards the first until the excess is used up; a
  // shortfall ends the walk at the last column.
  for (auto column = widths.rbegin(); column != widths.rend() && total != clientWidth; ++column) {
    if (total < clientWidth) {
      *column += clientWidth - total;
      return;
    }
    const int excess = total - clientWidth;
    if (*column >= excess) {
      *column -= excess;
      return;
    }
    total -= *column;
    *column = 0;
  }
}

}  // namespace

std::vector<int> AdjustColumnWidths(std::vector<int> widths, int gridLineWidth, int clientWidth, bool fitColumns) {
  if (fitColumns) {
    FitToClient(widths, gridLineWidth, clientWidth);
  } else {
    CapAtHalfClient(widths, gridLineWidth, clientWidth);
  }
  return widths;
}

}  // namespace kura
