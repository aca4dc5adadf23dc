#pragma once

#include <vector>

namespace kura {

// The width rule of the data grid, run whenever its columns or its size change. `widths`
// are the column widths in pixels without their grid lines (the indicator column first
// when shown), `gridLineWidth` the line each column adds, `clientWidth` the width they
// share. Without `fitColumns` no column may take more than half the client width (a
// column whose width and line exceed clientWidth / 2 gets that half); with it the columns
// are made to fill the client width exactly: an excess is taken from the last columns
// (down to 0, then from the one before), a shortfall is given to the last column.
// Requires non-negative widths; returns the adjusted widths in the same order.
std::vector<int> AdjustColumnWidths(std::vector<int> widths, int gridLineWidth, int clientWidth, bool fitColumns);

}  // namespace kura
