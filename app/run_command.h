#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace questlist {

// "questlist run [--site URL] [--hr N] [--today YYYY-MM-DD] [--sort FIELD]... [--tsv]": the
// window's run without a window, in the working directory: the table Quest emptied and
// refilled from the eleven pages of the site (without --site, the sample site served on
// loopback), the sorted query opened, each --sort applied as a click on that field's column
// title, the grid written to `out` (see GridListing; terminal colours when `terminal`) with
// the count line, and the table emptied again. HR and day default to "HR.txt" and today.
// Requires a QCoreApplication. Returns the exit status: 0, 1 when the run failed (the
// reason on `err`), 2 for wrong arguments.
int RunRunCommand(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool terminal);

}  // namespace questlist
