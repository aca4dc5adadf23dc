/*
 * Keeps the custom functions the engine is given when it starts. Names and result types change
 * only while the engine is inactive, and lookups ignore case. At start-up the list becomes engine
 * definitions. When the engine calls a function, CallCustomFunctionEvent turns the engine's
 * arguments into parameters for the OnCustomFunction handler and turns its result back into an
 * engine value.
 */
#include "components/kura_functions.h"

#include <algorithm>

#include "components/data_type_mapping.h"
#include "components/field_value_conversion.h"
#include "engine/common/component_error_texts.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/tables/data_engine.h"
#include "platform/dataset/database_error.h"
#include "platform/text/name_compare.h"

namespace kura {

// Returning early on an equal name lets the current value be set while the engine is active.
void TKuraFunction::SetName(std::string_view name) {
  if (name == name_) return;
  owner_.RequireEngineInactive();
  name_ = name;
}

void TKuraFunction::SetResultType(platform::TFieldType type) {
  if (type == resultType_) return;
  owner_.RequireEngineInactive();
  resultType_ = type;
}

// Only the name and result type pass the active check; the parameters are copied as they are.
void TKuraFunction::Assign(const TKuraFunction& source) {
  SetName(source.name_);
  SetResultType(source.resultType_);
  params_ = source.params_;
}

// Each function is given this list as its owner, which is how its setters reach
// RequireEngineInactive.
TKuraFunction& TKuraFunctions::Add() { return *functions_.emplace_back(std::make_unique<TKuraFunction>(*this)); }

// The first match in list order wins, so with duplicate names the earlier function is the one
// found.
TKuraFunction* TKuraFunctions::FindFunction(std::string_view name) const {
  const auto found = std::ranges::find_if(
      functions_, [&](const auto& function) { return platform::SameNameIgnoringCase(function->Name(), name); });
  return found == functions_.end() ? nullptr : found->get();
}

TKuraFunction& TKuraFunctions::FunctionByName(std::string_view name) const {
  TKuraFunction* function = FindFunction(name);
  if (function == nullptr) platform::RaiseDatabaseError(kMsgFunctionNotFound, name);
  return *function;
}

void TKuraFunctions::Assign(const TKuraFunctions& source) {
  // Self-assignment returns before the active check, so it never raises.
  if (&source == this) return;
  RequireEngineInactive();
  functions_.clear();
  // Each source item is copied into a new function made by Add, so the copies belong to this list.
  for (const auto& function : source.functions_) Add().Assign(*function);
}

void TKuraFunctions::RequireEngineInactive() const {
  if (engine_.Active()) platform::RaiseDatabaseError(kMsgEngineActive);
}

// Raises on the first function whose result or a parameter maps to engine type 0. For example, a
// result type with no engine mapping stops the conversion before any later function is examined.
std::vector<TCustomFunctionDefinition> TKuraFunctions::EngineDefinitions() const {
  std::vector<TCustomFunctionDefinition> definitions;
  for (const auto& function : functions_) {
    const TEngineFieldType result = EngineTypeOf(function->ResultType());
    if (result.type == 0) platform::RaiseDatabaseError(kMsgNoFunctionResultType, function->Name());
    TCustomFunctionDefinition& definition = definitions.emplace_back(
        TCustomFunctionDefinition{.name = function->Name(), .resultType = result.type, .resultSubtype = result.subtype});
    for (const TKuraFunctionParam& param : function->Params()) {
      const TEngineFieldType type = EngineTypeOf(param.DataType());
      if (type.type == 0) platform::RaiseDatabaseError(kMsgFunctionParameterTypeMissing, function->Name());
      definition.parameters.emplace_back(type.type, type.subtype);
    }
  }
  return definitions;
}

namespace {

// The engine's value of a handler's result, of the kind the result holds.
std::optional<TFieldValue> EngineValueOf(const platform::TVariant& result) {
  // An empty variant and a byte string both give no value, which the engine treats as NULL. The
  // other kinds pass through, except date-times.
  struct {
    std::optional<TFieldValue> operator()(std::monostate) const { return std::nullopt; }
    std::optional<TFieldValue> operator()(bool flag) const { return flag; }
    std::optional<TFieldValue> operator()(std::int64_t number) const { return number; }
    std::optional<TFieldValue> operator()(double number) const { return number; }
    std::optional<TFieldValue> operator()(const std::string& text) const { return text; }
    std::optional<TFieldValue> operator()(platform::TDateTime stamp) const {
      // A date-time is converted as if for a field of timestamp type.
      return ToFieldValue(TFieldDescriptor{.type = kTypeTimestamp}, stamp);
    }
    std::optional<TFieldValue> operator()(const platform::TByteString&) const { return std::nullopt; }
  } visitor;
  return std::visit(visitor, result);
}

}  // namespace

std::optional<TFieldValue> CallCustomFunctionEvent(const TCustomFunctionEvent& event, TKuraEngine& sender,
                                                   const std::string& name,
                                                   std::span<const TCustomArgument> arguments) {
  // Without a handler every call yields NULL.
  if (!event) return std::nullopt;
  TKuraParams params;
  for (const TCustomArgument& argument : arguments) {
    // Each argument becomes a parameter of the same name, whose framework type is mapped from the
    // engine type with size and precision 0.
    params.CreateParam(argument.name, FrameworkTypeOf(argument.type, argument.subtype, 0, 0).type)
        .SetValue(ToVariant(argument.value));
  }
  // The result starts empty, so a handler that does not set it yields NULL.
  platform::TVariant result;
  event(sender, name, params, result);
  return EngineValueOf(result);
}

}  // namespace kura
