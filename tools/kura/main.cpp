/*
 * Runs RunKura on the arguments after the program name; a failed write to standard output turns
 * the exit status into a failure.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/kura/command.h"
#include "tools/kura/kura_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = kura::tool::RunKura(arguments, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : kura::tool::kExitFailure;
}
