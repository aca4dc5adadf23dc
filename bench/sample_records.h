#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The records both engines store, drawn from a fixed seed so that every run and both sides
// see the same data, and the digests that tell whether an engine gave back what it stored.
namespace kura::bench {

inline constexpr std::size_t kNameSize = 30;
inline constexpr std::size_t kNoteSize = 200;
inline constexpr std::int32_t kCategoryCount = 100;
// The records of the result of the TOP query.
inline constexpr std::size_t kTopCount = 10;

struct TSampleRecord {
  // Unique: a permutation of 1..count, so inserts hit the primary index in random order.
  std::int32_t id = 0;
  // 8 to 30 ASCII letters: byte order equals both engines' text order.
  std::string name;
  double amount = 0;
  // Days since 0001-01-01 (day 1), between 1990 and 2030.
  std::int32_t day = 0;
};

// `count` records in insertion order.
std::vector<TSampleRecord> MakeSampleRecords(std::size_t count);
// The record's 200-byte note: its name repeated.
std::string NoteOf(const TSampleRecord& record);
// The record's category, 0 to kCategoryCount - 1: its id modulo that.
std::int32_t CategoryOf(const TSampleRecord& record);
// `count` keys drawn from the records' ids (repeats possible).
std::vector<std::int32_t> MakeLookupKeys(std::span<const TSampleRecord> records, std::size_t count);

// The conditions of the filter benchmarks, taken from the records.
struct TFilterConditions {
  // Name = this: the name of the record with id 1.
  std::string name;
  // Id BETWEEN lowId AND highId: a tenth of the ids.
  std::int32_t lowId = 0;
  std::int32_t highId = 0;
  // Amount > this: about a tenth of the records, on a column that no index holds.
  double minAmount = 0;
};

TFilterConditions MakeFilterConditions(std::span<const TSampleRecord> records);

// An order-sensitive digest of the records an operation read: two reads agree when they
// returned the same records with the same values in the same order.
class TRecordDigest {
 public:
  void Add(std::int32_t id, std::string_view name, double amount, std::int32_t day);
  std::uint64_t Count() const noexcept { return count_; }
  friend bool operator==(const TRecordDigest&, const TRecordDigest&) = default;

 private:
  void Mix(std::uint64_t value);

  std::uint64_t count_ = 0;
  std::uint64_t hash_ = 0;
};

// What each read must return.
TRecordDigest ScanByNameDigest(std::span<const TSampleRecord> records);
TRecordDigest LookupDigest(std::span<const TSampleRecord> records, std::span<const std::int32_t> keys);
// The records of the name in id order, then those of the id range in id order.
TRecordDigest FilterIndexedDigest(std::span<const TSampleRecord> records, const TFilterConditions& conditions);
// The records above the amount, in insertion order.
TRecordDigest FilterScanDigest(std::span<const TSampleRecord> records, const TFilterConditions& conditions);

// Every record in amount order (no two amounts are equal), or the first kTopCount of them.
TRecordDigest OrderByAmountDigest(std::span<const TSampleRecord> records);
TRecordDigest TopByAmountDigest(std::span<const TSampleRecord> records);
// One entry per category in category order, as GroupDigestEntry makes it.
TRecordDigest GroupByCategoryDigest(std::span<const TSampleRecord> records);
// Adds a group's row: its category, its sum of amounts rounded to a whole number (engines
// add in different orders, which moves the last bits) and its record count.
void AddGroup(TRecordDigest& digest, std::int32_t category, double amountSum, std::int64_t count);

}  // namespace kura::bench
