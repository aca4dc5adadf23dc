#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/exp_token.h"
#include "engine/sql/data_query.h"
#include "engine/storage/formats/field_descriptor.h"

// The columns of a SELECT result: where each takes its value from and how it is named.
namespace kura {

inline constexpr std::size_t kMaxResultColumns = 1024;
inline constexpr std::size_t kMaxResultNameLength = 60;
// Computed Strings hold at most this many characters, Bytes and VarBytes this many bytes.
inline constexpr std::int32_t kMaxComputedSize = 512;

struct TColumnPlan {
  // The result field: named, numbered by position, typed.
  TFieldDescriptor field{};
  // A plain column's source table (FROM index) and field (0 for a computed column).
  std::size_t sourceTable = 0;
  std::uint16_t sourceField = 0;
  // A computed column's tree (owned by the query's select item).
  TExpToken* expression = nullptr;
  // An item at the top of which an aggregate stands: its term; -1 otherwise.
  std::int32_t aggregate = -1;
  // A computed column whose tree holds aggregates: evaluated when the groups are finished.
  bool aggregateExpression = false;
  // The hidden count of AVG and STDDEV and the hidden sum of STDDEV (result field numbers).
  std::uint16_t hiddenCount = 0;
  std::uint16_t hiddenSum = 0;
  // "correlation.column" of a plain column.
  std::string origin{};
};

// The name of a result column before it is made unique: the alias, the column name, or
// the aggregate's words ("Sum Of X", "Count Of Expr", "Expression").
std::string BaseColumnName(const TResultField& item, std::string_view aliasText);

// `name` made unique among `taken` and the pseudo fields RecordID and RecordHash (case
// ignored) by "_1", "_2", ..., cut so that the whole stays within 60 characters.
std::string UniqueColumnName(std::string name, std::span<const TColumnPlan> taken);

// The result field of an expression typed by the verifier: Strings of at most 512
// characters (an unknown length takes 512), Bytes and VarBytes of at most 512 bytes, BCD
// with its scale. False for a Bytes or VarBytes expression longer than 512 bytes.
bool ComputedField(const TExpToken& expression, TFieldDescriptor& field);

// A plain column's result field: the source's definition with every constraint cleared.
TFieldDescriptor CopiedField(const TFieldDescriptor& source);

}  // namespace kura
