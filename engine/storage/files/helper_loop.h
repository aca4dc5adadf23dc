#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>

// The command loop of the helper programs that the multi-process tests start (see
// THelperProcess): each helper names its commands, the loop reads and answers them.
namespace kura::storage_test {

// One command of a helper: reads its arguments from the rest of the line and returns the
// answer line.
using THelperCommand = std::function<std::string(std::istringstream& words)>;
using THelperCommands = std::map<std::string, THelperCommand, std::less<>>;

// Runs one command per line of standard input until it ends, answering each on one line of
// standard output: the command's answer, "unknown command", "error <engine code>" for an
// engine error or "error <text>" for any other exception. Returns the exit status; leaving
// releases whatever the helper holds.
int RunHelperLoop(const THelperCommands& commands);

// "ok", or "ok <result>".
std::string Ok(const std::string& result = "");
// "1" or "0".
std::string Flag(bool value);
// The next word of the line ("" when there is none).
std::string Word(std::istringstream& words);
// The next number of the line (0 when there is none).
std::int32_t Number(std::istringstream& words);
// From here on the process runs as nobody when it was started as root, so that file
// permissions apply to it; "ok", or "error" when the change failed.
std::string DropRoot();

}  // namespace kura::storage_test
