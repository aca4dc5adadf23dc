/*
 * Serves a line-based command protocol over stdin and stdout. The first word of each line picks a
 * handler from THelperCommands, and that handler reads its own arguments from the rest of the
 * line. Its reply, or an error text, goes back as exactly one line.
 */
#include "engine/storage/files/helper_loop.h"

#include <grp.h>
#include <unistd.h>

#include <exception>
#include <iostream>

#include "engine/common/kura_engine_error.h"

namespace kura::storage_test {
namespace {

constexpr uid_t kNobody = 65534;

std::string Answer(const THelperCommands& commands, const std::string& line) {
  std::istringstream words(line);
  const std::string command = Word(words);
  const auto found = commands.find(command);
  if (found == commands.end()) return "unknown command";
  try {
    // Exceptions become replies, engine errors by code and others by their message, so one bad
    // command does not end the loop.
    return found->second(words);
  } catch (const EKuraEngineError& error) {
    return "error " + std::to_string(error.EngineCode());
  } catch (const std::exception& error) {
    return std::string("error ") + error.what();
  }
}

}  // namespace

int RunHelperLoop(const THelperCommands& commands) {
  std::string line;
  while (std::getline(std::cin, line)) std::cout << Answer(commands, line) << std::endl;
  return 0;
}

std::string Ok(const std::string& result) { return result.empty() ? "ok" : "ok " + result; }

std::string Flag(bool value) { return value ? "1" : "0"; }

std::string Word(std::istringstream& words) {
  std::string word;
  words >> word;
  return word;
}

std::int32_t Number(std::istringstream& words) {
  std::int32_t number = 0;
  // A word that cannot be parsed leaves 0, because failed extraction stores zero.
  words >> number;
  return number;
}

std::string DropRoot() {
  if (::geteuid() != 0) return Ok();
  // Supplementary groups are cleared and the gid is set before the uid, because once the uid
  // changes the process can no longer change its groups.
  const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
  return dropped ? Ok() : "error";
}

}  // namespace kura::storage_test
