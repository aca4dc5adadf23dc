#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/kura_params.h"
#include "engine/storage/keys/custom_functions.h"
#include "platform/dataset/field_type.h"
#include "platform/dataset/variant.h"

namespace kura {

class TDataEngine;
class TKuraEngine;
class TKuraFunctions;

// A parameter of a custom function: the type its arguments are converted to.
class TKuraFunctionParam {
 public:
  explicit TKuraFunctionParam(platform::TFieldType dataType = platform::TFieldType::ftUnknown) noexcept
      : dataType_(dataType) {}
  platform::TFieldType DataType() const noexcept { return dataType_; }
  void SetDataType(platform::TFieldType type) noexcept { dataType_ = type; }

 private:
  platform::TFieldType dataType_;
};

// A custom function that filters and SQL statements may call: its name, result type and
// parameters. Name and result type change only while the engine is inactive ("Cannot
// perform this operation when the engine is active").
class TKuraFunction {
 public:
  explicit TKuraFunction(const TKuraFunctions& owner) noexcept : owner_(owner) {}

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string_view name);
  platform::TFieldType ResultType() const noexcept { return resultType_; }
  void SetResultType(platform::TFieldType type);
  std::vector<TKuraFunctionParam>& Params() noexcept { return params_; }
  const std::vector<TKuraFunctionParam>& Params() const noexcept { return params_; }

  // Name, result type and parameters of `source` (the owner's rule applies).
  void Assign(const TKuraFunction& source);

 private:
  const TKuraFunctions& owner_;
  std::string name_;
  platform::TFieldType resultType_ = platform::TFieldType::ftUnknown;
  std::vector<TKuraFunctionParam> params_;
};

// The engine component's custom function definitions, handed to the engine when it starts.
class TKuraFunctions {
 public:
  // `engine` must outlive the collection; its state decides what may change.
  explicit TKuraFunctions(const TDataEngine& engine) noexcept : engine_(engine) {}
  TKuraFunctions(const TKuraFunctions&) = delete;
  TKuraFunctions& operator=(const TKuraFunctions&) = delete;

  TKuraFunction& Add();
  std::size_t Count() const noexcept { return functions_.size(); }
  // Requires index < Count().
  TKuraFunction& operator[](std::size_t index) const { return *functions_[index]; }
  // The first function of that name (case ignored), or null.
  TKuraFunction* FindFunction(std::string_view name) const;
  // The same; none raises "Function '%s' not found".
  TKuraFunction& FunctionByName(std::string_view name) const;
  // Copies every function of `source`; refused while the engine is active.
  void Assign(const TKuraFunctions& source);

  // The engine's definitions, in order. A function without a result type of the engine
  // raises "No function result type for function '%s'", a parameter without one "Function
  // parameter data type missing for function '%s'".
  std::vector<TCustomFunctionDefinition> EngineDefinitions() const;

  // Raises "Cannot perform this operation when the engine is active" while it is.
  void RequireEngineInactive() const;

 private:
  const TDataEngine& engine_;
  std::vector<std::unique_ptr<TKuraFunction>> functions_;
};

// The application's handler of custom function calls: the function's name, its arguments
// as parameters (name, data type, value) and the result to set (left empty: none).
using TCustomFunctionEvent = std::function<void(TKuraEngine& sender, const std::string& functionName,
                                                TKuraParams& functionParams, platform::TVariant& result)>;

// Runs a call through `event`: none assigned, an empty result or one of a kind the engine
// has no value for (bytes) gives no value. The handler's exceptions pass through.
std::optional<TFieldValue> CallCustomFunctionEvent(const TCustomFunctionEvent& event, TKuraEngine& sender,
                                                   const std::string& name,
                                                   std::span<const TCustomArgument> arguments);

}  // namespace kura
