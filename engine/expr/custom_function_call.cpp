/*
 * Runs a custom function for a call node. CallCustomFunction looks up the definition and checks
 * the argument count. It converts and names each evaluated argument with ParameterValue and
 * ArgumentName, calls the handler with the function's upper-cased name, and stores the result in
 * the node through PutFieldValue.
 */
#include "engine/expr/custom_function_call.h"

#include <algorithm>
#include <exception>

#include "engine/common/cp932_cut.h"
#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/field_types.h"
#include "platform/text/case_mapping.h"

namespace kura {
namespace {

// Room for any value converted to text.
constexpr std::int32_t kConvertedTextSize = 513;

// Names a column argument "<correlation or table>_<column>_<n>" and any other "Param_<n>", with n
// counted from 1, then cuts it to kMaxFieldNameLength on a cp932 character boundary; the second
// argument, column Price of table Items without a correlation name, becomes "Items_Price_2".
std::string ArgumentName(const TExpToken& argument, std::size_t number, std::string_view tableName) {
  std::string name;
  if (argument.kind == TNodeKind::nkColumn) {
    name = argument.correlationName.empty() ? std::string(tableName) : argument.correlationName;
    name += "_" + argument.columnName + "_";
  } else {
    name = "Param_";
  }
  name += std::to_string(number);
  return std::string(CutCp932(name, kMaxFieldNameLength));
}

// The argument's value in the parameter's type, as the function receives it.
TFieldValue ParameterValue(const TExpToken& argument, std::uint8_t type, std::uint8_t subtype) {
  TExpToken parameter;
  parameter.dataType = type;
  parameter.subtype = subtype;
  parameter.size = FixedSizeOf(type);
  // A text parameter is given at least kConvertedTextSize bytes so that a converted number or date
  // fits, or the argument's own size when that is larger.
  if (type == kTypeString) parameter.size = std::max(argument.size, kConvertedTextSize);
  // Types without a fixed size take the argument's size.
  if (parameter.size == 0) parameter.size = argument.size;
  // A BCD parameter always gets scale 4; every other type gets scale 0.
  parameter.scale = type == kTypeBcd ? 4 : 0;
  AssignValue(parameter, argument);
  TFieldValue value = FieldValueOf(parameter);
  TrimParameterText(value, subtype);
  return value;
}

}  // namespace

bool CallCustomFunction(const TCustomFunctions& functions, TExpToken& call, std::string_view tableName) {
  const TCustomFunctionDefinition* function = functions.Find(call.text);
  // A missing handler or a wrong argument count also fails here, before any argument is converted.
  if (function == nullptr || !functions.Handler() || call.arguments.size() != function->parameters.size()) {
    return false;
  }
  std::vector<TCustomArgument> arguments;
  arguments.reserve(call.arguments.size());
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    const auto [type, subtype] = function->parameters[i];
    arguments.push_back({.name = ArgumentName(*call.arguments[i], i + 1, tableName),
                         .type = type,
                         .subtype = subtype,
                         .value = ParameterValue(*call.arguments[i], type, subtype)});
  }
  std::optional<TFieldValue> result;
  try {
    // Any std::exception from the handler makes the call fail rather than propagate.
    result = functions.Handler()(platform::LocaleUpperCase(0, function->name), *function, arguments);
  } catch (const std::exception&) {
    return false;
  }
  // A result holding std::monostate counts as no value, the same as nullopt.
  if (!result || std::holds_alternative<std::monostate>(*result)) return false;
  return PutFieldValue(call, *result);
}

}  // namespace kura
