#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/cursor/table_index.h"
#include "engine/expr/exp_token.h"

namespace kura {

// The key ranges of an index that answer a comparison of its first key field with one
// constant: the keys whose first field equals the constant (or begins with it), lies below
// or above it, or is null. A descending first field turns the directions around, so the
// ranges always mean the values, not the key order.
class TConditionKeys {
 public:
  // Nothing when the constant has no exact key in the field: NULL, an empty text, or a
  // value the field cannot hold unchanged (a fraction for an integer field, a text longer
  // than the field); evaluation must answer those. `prefixLength` > 0 compares only the
  // constant's first that many characters.
  static std::optional<TConditionKeys> Make(const TTableIndex& index, const TRecordFields& fields,
                                            const TExpToken& constant, std::int32_t prefixLength = 0);

  // Keys whose first field holds the constant.
  TKeyRange Equal() const;
  // Keys whose first field lies below (above) the constant, with `orEqual` those that hold
  // it too. Null keys lie below every value here; evaluation's rules about them are the
  // caller's (NullRange).
  TKeyRange Below(bool orEqual) const;
  TKeyRange Above(bool orEqual) const;
  // Keys whose first field is null.
  TKeyRange NullRange() const;

 private:
  TConditionKeys(const TTableIndex& index, std::vector<std::uint8_t> low, std::vector<std::uint8_t> high,
                 std::vector<std::uint8_t> nullLow, std::vector<std::uint8_t> nullHigh);

  // The range from the lowest key to `bound`, or from `bound` to the highest key.
  TKeyRange FromLowest(const std::vector<std::uint8_t>& bound, bool inclusive) const;
  TKeyRange ToHighest(const std::vector<std::uint8_t>& bound, bool inclusive) const;

  bool descending_;
  std::vector<std::uint8_t> lowest_;
  std::vector<std::uint8_t> highest_;
  // The lowest and highest keys whose first field holds the constant.
  std::vector<std::uint8_t> low_;
  std::vector<std::uint8_t> high_;
  std::vector<std::uint8_t> nullLow_;
  std::vector<std::uint8_t> nullHigh_;
};

}  // namespace kura
