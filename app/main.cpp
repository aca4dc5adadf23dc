// questlist: the quest list window, and its run and page logic as commands.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>

#include "app/command_options.h"
#include "app/error_text.h"
#include "app/extract_command.h"
#include "app/fvke_quest.h"
#include "app/run_command.h"
#include "app/sample_site_server.h"

namespace {

// Printed for --help and, after the error line, for an unknown command.
constexpr std::string_view kUsage =
    "Usage:\n"
    "  questlist [--site URL]\n"
    "      Opens the quest list window in the working directory, which holds the table\n"
    "      Quest and HR.txt. The run fetches the eleven quest pages under URL\n"
    "      (http://HOST[:PORT]); without --site, from the sample site that questlist\n"
    "      serves itself on the loopback interface.\n"
    "  questlist run [--site URL] [--hr N] [--today YYYY-MM-DD] [--sort FIELD]... [--tsv]\n"
    "      The window's run without a window: empties and refills the table Quest,\n"
    "      opens it sorted as the window does (each --sort is a click on the title of\n"
    "      that field's column, in order) and prints the grid: the nine columns under\n"
    "      their titles, then the count line (\"363件\"). With --tsv: a line of titles,\n"
    "      then per row the nine values tab-separated (escaped as extract escapes them)\n"
    "      and the colours of the condition and quest-name cells (\"red\", \"blue\" or\n"
    "      \"none\"), then the count line. --hr and --today set what the colours compare\n"
    "      with (default: HR.txt and today). The table is emptied again at the end.\n"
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

// The window on `site`, or on the sample site when it is empty; returns the exit status.
int RunWindow(int argc, char* argv[], const std::string& site) {
  // Qt would abort without a display; the list is still to be had without a window.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr) {
    std::cerr << "questlist: no display for the window; 'questlist run' prints the list without one\n";
    return 1;
  }
  // The QApplication is built only after the display check, so it is never created without a
  // display.
  QApplication application(argc, argv);
  // Holds the sample server when no site is given; it lives until exec returns, so the window's
  // address keeps being served.
  std::unique_ptr<questlist::TSampleSiteServer> sampleSite;
  std::string address;
  try {
    address = questlist::SiteOrSample(site, sampleSite);
  } catch (const std::exception& error) {
    std::cerr << "questlist: " << questlist::ErrorText(error) << '\n';
    return 1;
  }
  // The window is built after the address is settled, so it is given either the URL from --site or
  // the sample server's address.
  questlist::TFVKE_Quest window(address);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The program name is left out, so the first entry is the command or option.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (!arguments.empty() && arguments.front() == "extract") {
    // extract only reads files, so it runs without any Qt application.
    return questlist::RunExtractCommand(std::span(arguments).subspan(1), std::cout, std::cerr);
  }
  if (!arguments.empty() && arguments.front() == "run") {
    // run needs an event loop for the page fetches but no widgets, so a QCoreApplication is
    // enough; the isatty result tells RunRunCommand whether standard output is a terminal.
    QCoreApplication application(argc, argv);
    return questlist::RunRunCommand(std::span(arguments).subspan(1), std::cout, std::cerr,
                                    ::isatty(STDOUT_FILENO) == 1);
  }
  if (arguments.empty()) return RunWindow(argc, argv, {});
  // Only the exact pair "--site URL" opens the window on a site; "--site" alone or with extra
  // words falls through to the unknown-command error below.
  if (arguments.size() == 2 && arguments.front() == "--site") {
    std::string site;
    try {
      site = questlist::SiteOption(arguments.back());
    } catch (const questlist::EUsageError& error) {
      // A bad site value exits with status 2, the same as other usage errors, but prints a hint
      // instead of the whole usage text.
      std::cerr << "questlist: " << error.what() << "\nTry 'questlist --help'.\n";
      return 2;
    }
    return RunWindow(argc, argv, site);
  }
  std::cerr << "questlist: unknown command " << arguments.front() << '\n' << kUsage;
  return 2;
}
