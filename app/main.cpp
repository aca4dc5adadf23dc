// questlist: the quest list program. Today it offers its page logic as commands.
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "app/extract_command.h"

namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  questlist extract [--hr N] [--today YYYY-MM-DD] FILE...\n"
    "      Reads raw quest pages (charset from their <meta>, else cp932) and writes one\n"
    "      UTF-8 line per quest row, files and rows in order, with the tab-separated\n"
    "      columns Level, QName, Basyo, Jikan, KKin, HKinS, HKin, HRPS, HRP, Irai,\n"
    "      Jyouken (cut to their field sizes), then \"stored\" or \"dropped\". With both\n"
    "      --hr and --today two more columns follow: the colour of the Jyouken cell and\n"
    "      of the QName cell (\"red\", \"blue\" or \"none\"). Inside values, backslash,\n"
    "      tab, CR and LF are written \\\\, \\t, \\r, \\n; bytes that are not valid cp932\n"
    "      are written \"?\".\n"
    "  questlist --help\n"
    "      Shows this text.\n";

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (!arguments.empty() && arguments.front() == "extract") {
    return questlist::RunExtractCommand(std::span(arguments).subspan(1), std::cout, std::cerr);
  }
  if (arguments.empty()) {
    std::cerr << "questlist: no command given\n" << kUsage;
  } else {
    std::cerr << "questlist: unknown command " << arguments.front() << '\n' << kUsage;
  }
  return 2;
}
