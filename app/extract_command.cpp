/*
 * Runs the extract command. ParseArguments turns the arguments into ExtractOptions or throws
 * EUsageError. Each file is then read, normalised, split into quest rows and formatted line by
 * line into one listing. The listing is kept in memory and written only after every file has
 * succeeded, so a failure leaves the output empty.
 */
#include "app/extract_command.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/c_file.h"
#include "app/command_options.h"
#include "app/quest_extraction.h"
#include "app/row_listing.h"
#include "platform/browser/page_normaliser.h"

namespace questlist {
namespace {

// The two colour fields are either both set or both empty, as ParseArguments enforces.
struct ExtractOptions {
  std::optional<int32_t> ownHR;
  std::optional<std::chrono::year_month_day> today;
  std::vector<std::string> files;
};

ExtractOptions ParseArguments(std::span<const std::string_view> arguments) {
  ExtractOptions options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Anything not starting with "--" is a file, and so is every argument after "--".
    if (optionsEnded || !argument.starts_with("--")) {
      options.files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument != "--hr" && argument != "--today") {
      throw EUsageError("unknown option " + std::string(argument));
    }
    // An option given as the last argument has no value to take.
    if (i + 1 == arguments.size()) throw EUsageError(std::string(argument) + " needs a value");
    // The increment consumes the value, so it is not read again as a file.
    const std::string_view value = arguments[++i];
    if (argument == "--hr") {
      options.ownHR = HROption(value);
    } else {
      options.today = TodayOption(value);
    }
  }
  // Either colour option alone is refused, because the colours need both the HR and the date.
  if (options.ownHR.has_value() != options.today.has_value()) {
    throw EUsageError("--hr and --today go together");
  }
  if (options.files.empty()) throw EUsageError("no page file given");
  return options;
}

}  // namespace

int RunExtractCommand(std::span<const std::string_view> arguments, std::ostream& out,
                      std::ostream& err) {
  ExtractOptions options;
  try {
    options = ParseArguments(arguments);
  } catch (const EUsageError& error) {
    err << "questlist extract: " << error.what() << "\nTry 'questlist --help'.\n";
    return 2;
  }
  std::optional<ColourReference> reference;
  // Setting ownHR means today is set too, since only the pair passes the check above.
  if (options.ownHR) reference = ColourReference{*options.ownHR, *options.today};

  std::string listing;
  for (const std::string& path : options.files) {
    try {
      for (const QuestRow& row : ExtractQuestRows(kura::platform::NormalisePage(ReadFileBytes(path)))) {
        listing += QuestRowLine(row, reference);
      }
    } catch (const std::exception& error) {
      // The first failing file ends the command with status 1, and the rows gathered so far are
      // never written.
      err << "questlist extract: " << path << ": " << error.what() << '\n';
      return 1;
    }
  }
  // A failed write or flush sets the stream's failbit, which the stream's bool test reports.
  if (!(out << listing << std::flush)) {
    err << "questlist extract: cannot write the output\n";
    return 1;
  }
  return 0;
}

}  // namespace questlist
