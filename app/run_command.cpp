/*
 * Carries out "questlist run". ParseArguments turns the arguments into RunOptions, and any
 * EUsageError ends the command with status 2 before anything runs. RunAndList then fetches the
 * site through TQuestList and a page browser, applies each --sort as a title click, and builds the
 * grid listing with the count line. It calls Finish on the list whether the run succeeds or fails.
 * The listing reaches `out` only once all of that has succeeded, so a failed run writes nothing
 * there.
 */
#include "app/run_command.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_options.h"
#include "app/error_text.h"
#include "app/grid_listing.h"
#include "app/hr_file.h"
#include "app/quest_list.h"
#include "app/quest_query.h"
#include "app/sample_site_server.h"
#include "platform/browser/page_browser.h"
#include "platform/text/name_compare.h"

namespace questlist {
namespace {

// Unset options stay empty. RunAndList fills in the sample site, the HR file's value and the local
// day for them.
struct RunOptions {
  std::string site;
  std::optional<std::int32_t> ownHR;
  std::optional<std::chrono::year_month_day> today;
  std::vector<std::int32_t> sortColumns;
  bool tsv = false;
};

// The grid column showing `field` (any case), or nothing.
std::optional<std::int32_t> ColumnOfField(std::string_view field) {
  // Returns the first column whose field matches ignoring case, so "qname" and "QName" both give
  // the QName column.
  for (std::size_t i = 0; i < kQuestColumns.size(); ++i) {
    if (kura::platform::SameNameIgnoringCase(kQuestColumns[i].field, field)) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

RunOptions ParseArguments(std::span<const std::string_view> arguments) {
  RunOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // --tsv is the only option without a value; it can appear anywhere and any number of times.
    if (argument == "--tsv") {
      options.tsv = true;
      continue;
    }
    if (argument != "--site" && argument != "--hr" && argument != "--today" && argument != "--sort") {
      throw EUsageError("unknown argument " + std::string(argument));
    }
    // An option as the last argument has no value; this is checked before ++i so the value index
    // never goes out of range.
    if (i + 1 == arguments.size()) throw EUsageError(std::string(argument) + " needs a value");
    const std::string_view value = arguments[++i];
    if (argument == "--site") {
      // A repeated --site, --hr or --today keeps the last value; --sort accumulates in argument
      // order.
      options.site = SiteOption(value);
    } else if (argument == "--hr") {
      options.ownHR = HROption(value);
    } else if (argument == "--today") {
      options.today = TodayOption(value);
    } else {
      const std::optional<std::int32_t> column = ColumnOfField(value);
      // A field with no grid column is refused here. A field with a column that cannot be sorted
      // passes and is only reported during the run, as Jyouken is in the tests.
      if (!column) throw EUsageError("--sort needs the field of a grid column, not " + std::string(value));
      options.sortColumns.push_back(*column);
    }
  }
  return options;
}

// The run and its output; throws what the run throws.
std::string RunAndList(const RunOptions& options, std::ostream& err, bool terminal) {
  // Holds the sample server when there is no --site; it must outlive the run, since `site` points
  // at it.
  std::unique_ptr<TSampleSiteServer> sampleSite;
  const std::string site = SiteOrSample(options.site, sampleSite);
  // The HR file is read only when --hr is absent, so a missing or bad file matters only then.
  const ColourReference reference{options.ownHR ? *options.ownHR : HRValue(ReadHRFile(std::string(kHRFileName), false)),
                                  options.today ? *options.today : LocalToday()};

  TQuestList list;
  kura::platform::TPageBrowser browser;
  std::string listing;
  try {
    list.Run(site, [&](const std::string& address) { return kura::platform::LoadPage(browser, address); });
    for (const std::int32_t column : options.sortColumns) {
      // A click that cannot sort only writes "未対応" to `err`, and the run goes on with the next
      // column.
      if (!list.TitleClick(column)) {
        err << "questlist run: --sort " << kQuestColumns[static_cast<std::size_t>(column)].field << ": 未対応\n";
      }
    }
    // --tsv takes precedence over a terminal, and plain text is used otherwise.
    const TListingStyle style = options.tsv ? TListingStyle::tsv : terminal ? TListingStyle::terminal : TListingStyle::plain;
    listing = GridListing(list.QData(), reference, style) + list.CountText() + '\n';
  } catch (...) {
    // The rows of the pages before the failure go too; the run's own error is the one told.
    try {
      // The failure is what gets reported: a std::exception from Finish is swallowed so that
      // throw; rethrows the run's error.
      list.Finish();
    } catch (const std::exception&) {
    }
    throw;
  }
  // On success Finish is called outside the try, so its own failure reaches RunRunCommand as
  // status 1 and the listing is dropped.
  list.Finish();
  return listing;
}

}  // namespace

int RunRunCommand(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool terminal) {
  RunOptions options;
  try {
    options = ParseArguments(arguments);
  } catch (const EUsageError& error) {
    err << "questlist run: " << error.what() << "\nTry 'questlist --help'.\n";
    // Only argument errors give 2; errors from the run itself give 1 below.
    return 2;
  }
  std::string listing;
  try {
    listing = RunAndList(options, err, terminal);
  } catch (const std::exception& error) {
    err << "questlist run: " << ErrorText(error) << '\n';
    return 1;
  }
  // Writing to `out` happens once, after the table is emptied, and a failed write or flush is
  // reported as status 1.
  if (!(out << listing << std::flush)) {
    err << "questlist run: cannot write the output\n";
    return 1;
  }
  return 0;
}

}  // namespace questlist
