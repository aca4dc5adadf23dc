#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/keys/field_value.h"

// Functions that the application adds to the expression language of filters and SQL: the
// engine's registry of their definitions and of the handler that computes their values
// (the expression layer calls them, custom_function_call.h).
namespace kura {

// A custom function as the engine registers it.
struct TCustomFunctionDefinition {
  std::string name{};
  std::uint8_t resultType = 0;
  std::uint8_t resultSubtype = 0;
  // Type and subtype of each parameter, in order.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> parameters{};
};

// One argument of a call, typed as the function declares its parameter.
struct TCustomArgument {
  // "Param_" and the argument's number for an expression; the table's correlation name
  // (or name), "_", the column name, "_" and the number for a column (60 characters).
  std::string name{};
  std::uint8_t type = 0;
  std::uint8_t subtype = 0;
  // std::monostate for NULL; a Memo's text as a string.
  TFieldValue value{};
};

// Runs a call for the application: the function's upper-cased name, its definition and
// its arguments. The value may be of any kind (it is converted to the declared result
// type); none, or an exception, makes the call's value NULL.
using TCustomFunctionHandler = std::function<std::optional<TFieldValue>(
    const std::string& name, const TCustomFunctionDefinition& function, std::span<const TCustomArgument> arguments)>;

// The engine's custom functions. Definitions change only while nothing parses or evaluates
// (the engine is inactive); lookups and calls may then run in several threads at once.
class TCustomFunctions {
 public:
  // Replaces every definition; of two with the same name (case ignored) the first counts.
  void Define(std::vector<TCustomFunctionDefinition> functions) { functions_ = std::move(functions); }
  const std::vector<TCustomFunctionDefinition>& Definitions() const noexcept { return functions_; }
  // The definition of that name (case ignored), or null.
  const TCustomFunctionDefinition* Find(std::string_view name) const;

  void SetHandler(TCustomFunctionHandler handler) { handler_ = std::move(handler); }
  const TCustomFunctionHandler& Handler() const noexcept { return handler_; }

 private:
  std::vector<TCustomFunctionDefinition> functions_;
  TCustomFunctionHandler handler_;
};

}  // namespace kura
