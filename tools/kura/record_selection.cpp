/*
 * Turns command-line texts into cursor settings. Key range texts are read with TextToFieldValue
 * against the leading key fields of the active index, and filter expressions are converted
 * strictly to cp932 and added to the cursor. A plan of the added filters can also be printed. Text
 * errors are rethrown as runtime errors prefixed with the option name, so the message says which
 * argument was wrong.
 */
#include "tools/kura/record_selection.h"

#include <stdexcept>

#include "tools/kura/command.h"
#include "tools/kura/field_text.h"
#include "tools/kura/strict_charset.h"
#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

// The values of the first key fields of `index`, read from their texts.
std::vector<TFieldValue> KeyValues(const TTableIndex& index, std::span<const std::string> texts,
                                   std::string_view option) {
  const std::span<const TKeyField> keyFields = index.Layout().KeyFields();
  // More texts than key fields cannot form a key; fewer are allowed and make a partial key.
  if (texts.size() > keyFields.size()) {
    throw EUsageError(std::to_string(texts.size()) + " " + std::string(option) + " values for an index of " +
                      std::to_string(keyFields.size()) + " key fields");
  }
  std::vector<TFieldValue> values;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    try {
      values.push_back(TextToFieldValue(keyFields[i].field, texts[i]));
    } catch (const ETextFormatError& error) {
      throw std::runtime_error(std::string(option) + ": " + error.what());
    }
  }
  return values;
}

std::string_view LevelName(TOptimizeLevel level) {
  switch (level) {
    case TOptimizeLevel::olFull: return "OPTIMIZED";
    case TOptimizeLevel::olPartial: return "PARTIALLY-OPTIMIZED";
    // olNone falls through to the return after the switch, which also covers any value not listed.
    case TOptimizeLevel::olNone: break;
  }
  return "UN-OPTIMIZED";
}

}  // namespace

void SetKeyRange(TDataCursor& cursor, std::span<const std::string> startTexts, std::span<const std::string> endTexts,
                 std::string_view startOption, std::string_view endOption) {
  // With neither side given, no range is set and the active index is not consulted.
  if (startTexts.empty() && endTexts.empty()) return;
  const TTableIndex& index = *cursor.ActiveIndex();
  cursor.SetRange(KeyValues(index, startTexts, startOption), KeyValues(index, endTexts, endOption));
}

std::vector<TFilter*> ApplyFilters(TDataCursor& cursor, std::span<const std::string> expressions,
                                   std::string_view option) {
  if (expressions.empty()) return {};
  std::vector<TFilter*> filters;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    std::string cp932;
    try {
      // Strict conversion refuses text that is not UTF-8 and characters cp932 lacks. The message
      // numbers expressions from 1, in the order given.
      cp932 = Utf8ToCp932Strictly(expressions[i]);
    } catch (const ETextFormatError& error) {
      throw std::runtime_error(std::string(option) + " " + std::to_string(i + 1) + ": " + error.what());
    }
    filters.push_back(&cursor.AddFilter(cp932));
  }
  // Null activates every filter of the cursor (only these) in one evaluation.
  cursor.ActivateFilter(nullptr);
  return filters;
}

void WriteFilterPlan(const TDataCursor& cursor, std::span<TFilter* const> filters, std::ostream& out) {
  for (std::size_t i = 0; i < filters.size(); ++i) {
    // Filters are numbered from 1, matching the numbering in ApplyFilters' error messages.
    out << "filter " << i + 1 << ": " << LevelName(filters[i]->Level()) << '\n';
  }
  out << "sorted key list: " << (cursor.SortedKeyListActive() ? "yes" : "no") << '\n';
}

}  // namespace kura::tool
