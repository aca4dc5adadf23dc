/*
 * Holds the fixed table of target names and functions that the libFuzzer entry and the regression
 * driver look up by name.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <array>

namespace kura::fuzz {
namespace {

constexpr std::array<TFuzzTarget, 6> kTargets = {{
    {"table_files", FuzzTableFiles},
    {"copy_stream", FuzzCopyStream},
    {"table_stream", FuzzTableStream},
    {"quest_page", FuzzQuestPage},
    {"filter", FuzzFilter},
    {"sql", FuzzSql},
}};

}  // namespace

std::span<const TFuzzTarget> FuzzTargets() {
  return kTargets;
}

const TFuzzTarget* FindFuzzTarget(std::string_view name) {
  // Matches `name` against each target's name field; the first match wins.
  const auto found = std::ranges::find(kTargets, name, &TFuzzTarget::name);
  return found != kTargets.end() ? &*found : nullptr;
}

}  // namespace kura::fuzz
