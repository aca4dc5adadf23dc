#pragma once

#include <exception>
#include <ostream>

namespace kura::tool {

// Writes the message of a failed command's error to `err` as one line: an engine error's
// full message ("Kura Engine Error # ..."; its cp932 turned into UTF-8), any other error's
// after "kura: ".
void WriteErrorMessage(const std::exception& error, std::ostream& err);

}  // namespace kura::tool
