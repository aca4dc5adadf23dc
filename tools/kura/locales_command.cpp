/*
 * Implements the "locales" command: it refuses any positional argument, builds a data engine and
 * prints each locale the engine lists as one tab-separated line of identifier, name and
 * abbreviation.
 */
#include "tools/kura/locales_command.h"

#include "engine/storage/tables/data_engine.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"

namespace kura::tool {
namespace {

constexpr std::string_view kLocalesHelp =
    "Lists the locales of the engine, one per line: the locale identifier (decimal, as\n"
    "\"kura create --locale\" takes it), its name and its abbreviation, separated by tabs.\n"
    "The first is 0, \"ANSI Standard\", the engine's own byte order; the others follow\n"
    "sorted by name.\n";

int RunLocales(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, {});
  if (!arguments.positionals.empty()) throw EUsageError("locales takes no arguments");
  // A default-constructed engine is enough to list locales; no database or table is opened.
  const TDataEngine engine;
  for (const platform::TLocaleEntry& locale : engine.ListLocales()) {
    // Locale names and abbreviations come from the engine in cp932 and are converted so the output
    // is UTF-8.
    context.out << locale.localeId << '\t' << platform::Cp932ToUtf8(locale.name) << '\t'
                << platform::Cp932ToUtf8(locale.abbreviation) << '\n';
  }
  return kExitSuccess;
}

}  // namespace

const TCommand kLocalesCommand{
    .name = "locales",
    .synopsis = "locales",
    .summary = "List the locales tables can be created with",
    .help = kLocalesHelp,
    .run = RunLocales,
};

}  // namespace kura::tool
