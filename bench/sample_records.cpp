/*
 * Builds the sample data from fixed seeds, so every run uses the same records and lookup keys. It
 * also derives each record's note, category and the filter conditions. From the records in memory
 * it computes the expected digest of every read and query, for comparison with the engines'
 * results. TRecordDigest counts the entries and folds the id, a hash of the name, the bits of the
 * amount and the day into one order-sensitive hash. Each expected digest therefore has to visit
 * records in exactly the order the engine returns them.
 */
#include "bench/sample_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

#include "engine/storage/formats/calendar.h"

namespace kura::bench {
namespace {

// Fixed: every run stores and looks up the same records.
constexpr std::uint64_t kRecordSeed = 20261213;
// Lookup keys use their own seed, so changing how many records are generated does not change the
// order of draws behind the keys.
constexpr std::uint64_t kLookupSeed = 1213;
constexpr std::size_t kMinNameLength = 8;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The filter name is the name of the record with id 1.
constexpr std::int32_t kFilterNameId = 1;
// Amounts are uniform in [-1e6, 1e6): a tenth lie above.
constexpr double kFilterMinAmount = 800000;

// The calendar dates passed in are valid, so the optional returned by DayNumberOf is dereferenced
// without a check.
std::int32_t DayOf(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return *DayNumberOf({.year = year, .month = month, .day = day});
}

// The records for which `passes` holds, in id order.
template <typename Passes>
std::vector<const TSampleRecord*> InIdOrder(std::span<const TSampleRecord> records, Passes passes) {
  std::vector<const TSampleRecord*> found;
  for (const TSampleRecord& record : records) {
    if (passes(record)) found.push_back(&record);
  }
  // Ids are unique, so sorting them needs no stable order.
  std::ranges::sort(found, {}, &TSampleRecord::id);
  return found;
}

void AddAll(std::span<const TSampleRecord* const> records, TRecordDigest& digest) {
  for (const TSampleRecord* record : records) digest.Add(record->id, record->name, record->amount, record->day);
}

// The records in amount order.
std::vector<const TSampleRecord*> InAmountOrder(std::span<const TSampleRecord> records) {
  std::vector<const TSampleRecord*> sorted;
  for (const TSampleRecord& record : records) sorted.push_back(&record);
  std::ranges::sort(sorted, {}, &TSampleRecord::amount);
  return sorted;
}

}  // namespace

// Ids are 1 to count in shuffled order, so insertion order differs from id order. Names are
// kMinNameLength to kNameSize random letters, amounts lie in [-1e6, 1e6), and days lie between the
// two calendar bounds, inclusive.
std::vector<TSampleRecord> MakeSampleRecords(std::size_t count) {
  std::mt19937_64 random(kRecordSeed);
  std::vector<std::int32_t> ids(count);
  std::iota(ids.begin(), ids.end(), 1);
  // All draws come from one generator in a fixed order (the shuffle, then the name length, the
  // letters, the amount and the day of each record), so reordering them changes every record.
  std::shuffle(ids.begin(), ids.end(), random);

  std::uniform_int_distribution<std::size_t> nameLength(kMinNameLength, kNameSize);
  std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
  std::uniform_real_distribution<double> amount(-1e6, 1e6);
  std::uniform_int_distribution<std::int32_t> day(DayOf(1990, 1, 1), DayOf(2030, 12, 31));

  std::vector<TSampleRecord> records;
  records.reserve(count);
  for (const std::int32_t id : ids) {
    std::string name(nameLength(random), ' ');
    for (char& character : name) character = kLetters[letter(random)];
    records.push_back({.id = id, .name = std::move(name), .amount = amount(random), .day = day(random)});
  }
  return records;
}

// The name is repeated and then cut to kNoteSize: with the name "ABCDEFGH" and a kNoteSize of 20,
// the note is "ABCDEFGHABCDEFGHABCD". The reserve adds kNameSize because the last append can run
// past kNoteSize by up to one name.
std::string NoteOf(const TSampleRecord& record) {
  std::string note;
  note.reserve(kNoteSize + kNameSize);
  while (note.size() < kNoteSize) note += record.name;
  note.resize(kNoteSize);
  return note;
}

// Ids are positive, so categories run from 0 to kCategoryCount - 1; with 5 categories, id 17 falls
// in category 2.
std::int32_t CategoryOf(const TSampleRecord& record) { return record.id % kCategoryCount; }

std::vector<std::int32_t> MakeLookupKeys(std::span<const TSampleRecord> records, std::size_t count) {
  std::mt19937_64 random(kLookupSeed);
  // This needs at least one record. Keys are drawn with replacement, so the same id can come up
  // more than once.
  std::uniform_int_distribution<std::size_t> position(0, records.size() - 1);
  std::vector<std::int32_t> keys(count);
  for (std::int32_t& key : keys) key = records[position(random)].id;
  return keys;
}

TFilterConditions MakeFilterConditions(std::span<const TSampleRecord> records) {
  const auto count = static_cast<std::int32_t>(records.size());
  // Ids count from 1, so the record is there.
  return {.name = std::ranges::find(records, kFilterNameId, &TSampleRecord::id)->name,
          .lowId = count / 10 * 4 + 1,
          .highId = count / 10 * 5,
          .minAmount = kFilterMinAmount};
}

void TRecordDigest::Add(std::int32_t id, std::string_view name, double amount, std::int32_t day) {
  ++count_;
  // The id is cast to 32 bits before it is widened, so a negative id mixes as its two's-complement
  // value.
  Mix(static_cast<std::uint32_t>(id));
  Mix(std::hash<std::string_view>{}(name));
  Mix(std::bit_cast<std::uint64_t>(amount));
  Mix(static_cast<std::uint32_t>(day));
}

void TRecordDigest::Mix(std::uint64_t value) {
  // FNV-1a over 64-bit words: cheap and order-sensitive.
  constexpr std::uint64_t kPrime = 0x100000001b3;
  hash_ = (hash_ ^ value) * kPrime;
}

TRecordDigest ScanByNameDigest(std::span<const TSampleRecord> records) {
  // Equal names keep insertion order in both engines: Kura's non-unique index ends its keys
  // with the RecordID, SQLite's index entries with the rowid, both counting inserts.
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return records[a].name < records[b].name; });
  TRecordDigest digest;
  for (const std::size_t index : order) {
    const TSampleRecord& record = records[index];
    digest.Add(record.id, record.name, record.amount, record.day);
  }
  return digest;
}

TRecordDigest LookupDigest(std::span<const TSampleRecord> records, std::span<const std::int32_t> keys) {
  // The vector is indexed directly by id, so slot 0 stays empty. at() throws for an id above the
  // record count.
  std::vector<const TSampleRecord*> byId(records.size() + 1, nullptr);
  for (const TSampleRecord& record : records) byId.at(static_cast<std::size_t>(record.id)) = &record;
  TRecordDigest digest;
  for (const std::int32_t key : keys) {
    const TSampleRecord& record = *byId.at(static_cast<std::size_t>(key));
    digest.Add(record.id, record.name, record.amount, record.day);
  }
  return digest;
}

TRecordDigest FilterIndexedDigest(std::span<const TSampleRecord> records, const TFilterConditions& conditions) {
  TRecordDigest digest;
  AddAll(InIdOrder(records, [&](const TSampleRecord& record) { return record.name == conditions.name; }), digest);
  AddAll(InIdOrder(records,
                   [&](const TSampleRecord& record) {
                     return record.id >= conditions.lowId && record.id <= conditions.highId;
                   }),
         digest);
  return digest;
}

TRecordDigest FilterScanDigest(std::span<const TSampleRecord> records, const TFilterConditions& conditions) {
  TRecordDigest digest;
  for (const TSampleRecord& record : records) {
    if (record.amount > conditions.minAmount) digest.Add(record.id, record.name, record.amount, record.day);
  }
  return digest;
}

TRecordDigest OrderByAmountDigest(std::span<const TSampleRecord> records) {
  TRecordDigest digest;
  AddAll(InAmountOrder(records), digest);
  return digest;
}

TRecordDigest TopByAmountDigest(std::span<const TSampleRecord> records) {
  const std::vector<const TSampleRecord*> sorted = InAmountOrder(records);
  TRecordDigest digest;
  // If there are fewer than kTopCount records, all of them are taken.
  AddAll(std::span(sorted).first(std::min(kTopCount, sorted.size())), digest);
  return digest;
}

TRecordDigest GroupByCategoryDigest(std::span<const TSampleRecord> records) {
  std::vector<double> sums(kCategoryCount);
  std::vector<std::int64_t> counts(kCategoryCount);
  for (const TSampleRecord& record : records) {
    sums[static_cast<std::size_t>(CategoryOf(record))] += record.amount;
    ++counts[static_cast<std::size_t>(CategoryOf(record))];
  }
  TRecordDigest digest;
  for (std::int32_t category = 0; category < kCategoryCount; ++category) {
    const auto slot = static_cast<std::size_t>(category);
    // Categories with no records are left out, since a GROUP BY produces no row for them.
    if (counts[slot] > 0) AddGroup(digest, category, sums[slot], counts[slot]);
  }
  return digest;
}

void AddGroup(TRecordDigest& digest, std::int32_t category, double amountSum, std::int64_t count) {
  // Each group is stored as a record-shaped entry: the category as the id, an empty name, the
  // rounded sum as the amount and the count as the day. Rounding lets sums that differ only in
  // their fractions, such as 1234.4 and 1234.49, give equal digests.
  digest.Add(category, {}, std::round(amountSum), static_cast<std::int32_t>(count));
}

}  // namespace kura::bench
