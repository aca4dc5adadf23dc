#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/sample_records.h"

// The join benchmarks: a table of 1 000 groups keyed by an indexed Code, joined to the
// records on their Category, with a filter on the groups' Weight.
namespace kura::bench {

inline constexpr std::int32_t kGroupCount = 1000;
// Weight = Code modulo kWeightCount; the join keeps the groups of weight kJoinWeight.
inline constexpr std::int32_t kWeightCount = 10;
inline constexpr std::int32_t kJoinWeight = 3;

struct TSampleGroup {
  // 0 .. kGroupCount - 1: the records' categories are the first kCategoryCount of them.
  std::int32_t code = 0;
  // 8 lowercase ASCII letters drawn from a fixed seed, so that their order is not the codes'.
  std::string label;
  std::int32_t weight = 0;
};

std::vector<TSampleGroup> MakeSampleGroups();

// What a join read: the rows as a set (engines may give equal ordering keys in any order),
// and the sequence of labels in the order they came.
class TJoinDigest {
 public:
  void Add(std::int32_t id, std::string_view name, double amount, std::string_view label);
  std::uint64_t Count() const noexcept { return count_; }
  // Same rows, in any order.
  bool SameRows(const TJoinDigest& other) const noexcept { return count_ == other.count_ && rows_ == other.rows_; }
  // Same rows and the labels in the same order.
  bool SameOrderedRows(const TJoinDigest& other) const noexcept { return SameRows(other) && labels_ == other.labels_; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t rows_ = 0;
  std::uint64_t labels_ = 0;
};

// The records of the groups of weight kJoinWeight with their group's label, in label order.
TJoinDigest JoinDigest(std::span<const TSampleRecord> records, std::span<const TSampleGroup> groups);

}  // namespace kura::bench
