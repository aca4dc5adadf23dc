#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace questlist {

// "questlist extract [--hr N] [--today YYYY-MM-DD] FILE...": reads each raw quest page
// (charset from its <meta>, else cp932), normalises it as the browser does, extracts its
// rows and writes one line per row, files and rows in order (see QuestRowLine). The
// colour columns need both --hr and --today. `arguments` are those after "extract".
// Output is written only when every file was read; errors go to `err`. Returns the exit
// status: 0, 1 for an unreadable file or page, 2 for wrong arguments.
int RunExtractCommand(std::span<const std::string_view> arguments, std::ostream& out,
                      std::ostream& err);

}  // namespace questlist
