#pragma once

#include <string>

#include "app/row_listing.h"
#include "components/kura_query.h"

// The quest grid as text: what `questlist run` prints instead of showing the window.
namespace questlist {

enum class TListingStyle {
  plain,     // the nine columns padded to their widths, titles first
  terminal,  // as plain, with the red and blue cells in ANSI colours
  tsv,       // titles and rows tab-separated, values escaped, then the two cell colours
};

// The rows of the open query `data` (with the grid's nine persistent fields) from its first
// record on, in UTF-8, one line each after a line of titles; the Jyouken and QName cells
// coloured by `reference`. Leaves the query on its last record.
std::string GridListing(kura::TKuraQuery& data, const ColourReference& reference, TListingStyle style);

}  // namespace questlist
