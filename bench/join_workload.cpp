/*
 * Builds the join benchmark's group table from a fixed seed and computes the digest a correct join
 * must match. JoinDigest keeps each record whose category names a group of the join weight and
 * stable-sorts them by label. It then passes every row to TJoinDigest::Add, which sums an
 * order-free hash of the row and chains an order-dependent hash of the labels.
 */
#include "bench/join_workload.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <random>

namespace kura::bench {
namespace {

// A fixed seed makes every run draw the same labels.
constexpr std::uint64_t kGroupSeed = 0x6a6f696e;
constexpr std::size_t kLabelSize = 8;

// A 64-bit finaliser: rows are summed, so each must spread over all bits.
std::uint64_t Spread(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  return value ^ (value >> 33);
}

}  // namespace

std::vector<TSampleGroup> MakeSampleGroups() {
  // Labels are drawn in code order, so each group's label depends only on the seed and its code.
  std::mt19937_64 random(kGroupSeed);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<TSampleGroup> groups(kGroupCount);
  for (std::int32_t code = 0; code < kGroupCount; ++code) {
    TSampleGroup& group = groups[static_cast<std::size_t>(code)];
    group.code = code;
    // Weights repeat every kWeightCount codes: codes 3, 13, 23 and so on get weight 3.
    group.weight = code % kWeightCount;
    for (std::size_t i = 0; i < kLabelSize; ++i) group.label += static_cast<char>(letter(random));
  }
  return groups;
}

void TJoinDigest::Add(std::int32_t id, std::string_view name, double amount, std::string_view label) {
  const std::hash<std::string_view> hash;
  ++count_;
  // Each field is mixed in through Spread so the row's value depends on all four; adding rows
  // makes rows_ the same in any order.
  rows_ += Spread(Spread(Spread(static_cast<std::uint32_t>(id)) ^ hash(name)) ^ std::bit_cast<std::uint64_t>(amount)) ^
           hash(label);
  // The xor followed by a multiply makes labels_ depend on the order of labels, which is what
  // SameOrderedRows compares.
  labels_ = (labels_ ^ hash(label)) * 0x100000001b3;
}

TJoinDigest JoinDigest(std::span<const TSampleRecord> records, std::span<const TSampleGroup> groups) {
  std::vector<std::pair<std::string_view, const TSampleRecord*>> joined;
  for (const TSampleRecord& record : records) {
    // The category is used directly as an index, so CategoryOf(record) must be below
    // groups.size().
    const TSampleGroup& group = groups[static_cast<std::size_t>(CategoryOf(record))];
    if (group.weight == kJoinWeight) joined.emplace_back(group.label, &record);
  }
  // A stable sort keeps records with equal labels in input order; only the label sequence matters
  // for the ordered comparison.
  std::ranges::stable_sort(joined, {}, [](const auto& row) { return row.first; });
  TJoinDigest digest;
  for (const auto& [label, record] : joined) digest.Add(record->id, record->name, record->amount, label);
  return digest;
}

}  // namespace kura::bench
