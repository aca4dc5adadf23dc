#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/common/engine_errors.h"
#include "engine/expr/exp_token.h"
#include "engine/expr/type_sets.h"

// The checking of expression trees before they are evaluated: column references resolved,
// the operand types of every operator and function tested, and the type, subtype, size and
// scale of every node computed.
namespace kura {

// Resolves a column reference: fills its source field number, correlation name, type,
// subtype, size and scale (and whatever its owner keeps to read the value later); false
// when there is no such column.
using TColumnResolver = std::function<bool(TExpToken& column)>;

class TExpressionVerifier {
 public:
  // `errorCode` is 11949 for SQL and 10051 for filters; `statementName` ends every message.
  TExpressionVerifier(TEngineErrors& errors, std::uint16_t errorCode, std::string statementName);

  void SetNames(std::string database, std::string table);
  void SetStatementName(std::string name) { statementName_ = std::move(name); }
  void SetResolver(TColumnResolver resolver) { resolver_ = std::move(resolver); }

  // Checks the tree and types every node. With `requireBoolean` a column, function or
  // constant of type Boolean or integer that stands as a condition (the root, an operand
  // of NOT, AND or OR) becomes (node = TRUE), and a root that is not Boolean then is an
  // error. With `allowUntyped` NULL constants and unbound parameters pass every type test.
  void Verify(std::unique_ptr<TExpToken>& root, bool requireBoolean, bool allowUntyped);

 private:
  void Check(std::unique_ptr<TExpToken>& node, bool condition);
  void CheckColumn(TExpToken& column);
  void CheckUnary(TExpToken& node);
  void CheckBinary(TExpToken& node);
  void CheckExtended(TExpToken& node);
  // Functions (verifier_functions.cpp).
  void CheckFunction(TExpToken& node);
  void CheckAggregate(TExpToken& node);
  void CheckCast(TExpToken& node);
  void CheckCase(TExpToken& node);
  // The result of IF, IFNULL, COALESCE, NULLIF or CASE over its candidate results.
  void Unify(TExpToken& node, std::span<TExpToken* const> candidates, std::string_view name);

  // Type tests: an untyped operand passes when untyped ones are allowed.
  void Require(const TExpToken& operand, TTypeSet allowed) const;
  // The = rules: `right` (a String constant turned into a date or time first) against `left`.
  void RequireComparable(TExpToken& left, TExpToken& right, bool ordering);
  // A String constant compared with a Date, Time or Timestamp operand takes that type.
  void ConvertTemporalConstant(TExpToken& constant, std::uint8_t type) const;
  [[noreturn]] void RaiseAt(const std::string& message, const TExpToken& node) const;
  [[noreturn]] void RaiseType(const TExpToken& operand, TTypeSet allowed) const;
  // A node without the operands its kind needs (a tree the parser did not make).
  [[noreturn]] void RaiseMalformed(const TExpToken& node) const;

  TEngineErrors& errors_;
  std::uint16_t errorCode_;
  std::string statementName_;
  std::string database_;
  std::string table_;
  TColumnResolver resolver_;
  bool requireBoolean_ = false;
  bool allowUntyped_ = false;
};

// Whether a node has no type: the NULL constant or an unbound parameter.
inline bool IsUntyped(const TExpToken& node) { return node.dataType == 0; }

// The size a value of a fixed-size type takes (0 for String, Bytes and VarBytes).
std::int32_t FixedSizeOf(std::uint8_t type);
// Whether the node's type and subtype belong to the set.
inline bool IsOfType(const TExpToken& node, TTypeSet set) { return set.Contains(node.dataType, node.subtype); }
// Gives the node a type of fixed size: its size from FixedSizeOf, scale 0.
void SetFixedType(TExpToken& node, std::uint8_t type, std::uint8_t subtype = kSubtypeNone);
// The size of two Strings joined: both texts and one terminating zero.
std::int32_t JoinedSize(const TExpToken& left, const TExpToken& right);

}  // namespace kura
