// Random insertions, replacements and deletions against an ordered multiset of the
// decoded keys, with the tree's invariants checked as it goes.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_check.h"
#include "engine/storage/index/index_test_support.h"
#include "engine/storage/index/index_tree.h"
#include "engine/storage/keys/key_layout.h"

namespace kura {
namespace {

using index_test::EngineErrorOf;
using index_test::Flush;
using index_test::TIndexTable;

// Field numbers of Name and Code in the laid-out fields, in the order they are defined in SetUp.
constexpr std::uint16_t kName = 1;
constexpr std::uint16_t kCode = 2;
constexpr int kOperations = 2500;
// A structural check and an entry-total check run every 50 operations. A full ordered sweep runs
// every 500 operations, which is five times in a run of 2500.
constexpr int kCheckEvery = 50;
constexpr int kSweepEvery = 500;
// The record-slot bound given to the checkers; record IDs here stay far below it.
constexpr std::uint32_t kRecordSlots = 1'000'000;

struct TConfig {
  std::uint32_t pageSize;
  int compression;
  bool unique;
  // Characters of the Name field; long names share a prefix longer than 254 bytes.
  std::uint16_t nameSize;
};

// The test name is built from the config, for example "DuplicateByteNonUniquePage1024"; long-name
// configs add "LongKeys". The compression value indexes the four names, so it must be 0..3.
std::string ConfigName(const ::testing::TestParamInfo<TConfig>& info) {
  const TConfig& config = info.param;
  static constexpr const char* kCompressions[] = {"None", "DuplicateByte", "TrailingByte", "Full"};
  return std::string(kCompressions[config.compression]) + (config.unique ? "Unique" : "NonUnique") + "Page" +
         std::to_string(config.pageSize) + (config.nameSize > 100 ? "LongKeys" : "");
}

// Two page sizes, four compressions and both uniqueness settings give 16 configs with 12-character
// names, before the two long-key configs are added.
std::vector<TConfig> Configs() {
  std::vector<TConfig> configs;
  for (const std::uint32_t pageSize : {1024U, 4096U}) {
    for (int compression = 0; compression <= 3; ++compression) {
      for (const bool unique : {false, true}) configs.push_back({pageSize, compression, unique, 12});
    }
  }
  // Keys of 335 bytes: three to a page, branches of two entries.
  configs.push_back({1024, 0, true, 330});
  // 326 characters plus the 4-byte RecordID suffix of a non-unique index give the same key length
  // as 330 characters in the unique config above.
  configs.push_back({1024, 3, false, 326});
  return configs;
}

// A decoded key: not null, name, code; the record's RecordID last (in a unique index it
// is the entry's record number rather than part of the key).
using TValue = std::tuple<bool, std::string, std::int16_t, std::uint32_t>;

class IndexTreePropertyTest : public ::testing::TestWithParam<TConfig> {
 protected:
  void SetUp() override {
    const TConfig& config = GetParam();
    fields_ = index_test::LaidOut({{.name = "Name", .type = kTypeString, .declaredSize = config.nameSize},
                                   {.name = "Code", .type = kTypeSmallInt}});
    table_.Attach(&file_);
    index_test::CreateIndexFile(file_, config.pageSize);
    const std::vector<TIndexField> keyFields = {{.number = kName}, {.number = kCode}};
    slot_ = file_.AddSecondaryIndex(MakeIndexDescriptor("ByNameCode", keyFields, config.unique, false,
                                                        static_cast<TIndexCompression>(config.compression), fields_),
                                    fields_);
    layout_ = std::make_unique<TKeyLayout>(fields_, KeyDefinitionOf(file_.Descriptor(slot_)), 0, engine_.Errors(), "T");
    tree_ = std::make_unique<TIndexTree>(file_, slot_, KeyComparisonOf(*layout_));
    // The seed is fixed per config, so a failure repeats exactly. It varies with the page size,
    // compression and uniqueness.
    random_.seed(20260401U + config.pageSize + static_cast<unsigned>(config.compression) * 7U + config.unique);
  }

  // The key, encoded here by the key layout table: a null byte and the zero-filled text,
  // a null byte and the SmallInt big-endian with the sign bit inverted, and for a
  // non-unique index the RecordID suffix.
  std::vector<std::uint8_t> KeyOf(const TValue& value) const {
    const auto& [notNull, name, code, recordID] = value;
    const std::size_t namePart = 1 + fields_[0].physicalSize;
    // The key starts zero-filled, so a short name is padded with zero bytes up to the code part.
    std::vector<std::uint8_t> key(file_.Descriptor(slot_).keySize);
    key[0] = notNull ? 1 : 0;
    std::copy(name.begin(), name.end(), key.begin() + 1);
    key[namePart] = 1;
    // Flipping the sign bit makes unsigned byte order follow signed order: −3 becomes 0x7FFD and 0
    // becomes 0x8000.
    WriteBE<std::uint16_t>(&key[namePart + 1], static_cast<std::uint16_t>(static_cast<std::uint16_t>(code) ^ 0x8000U));
    if (!GetParam().unique) WriteBE<std::uint32_t>(&key[namePart + 3], recordID ^ 0x80000000U);
    return key;
  }

  TValue ValueOf(const std::vector<std::uint8_t>& key, std::uint32_t recordNumber) const {
    const std::size_t namePart = 1 + fields_[0].physicalSize;
    // The name ends at its first zero byte. Generated names hold only letters, so this recovers
    // them exactly.
    const auto nameEnd = std::find(key.begin() + 1, key.begin() + static_cast<std::ptrdiff_t>(namePart), 0);
    const auto code = static_cast<std::int16_t>(ReadBE<std::uint16_t>(&key[namePart + 1]) ^ 0x8000U);
    const std::uint32_t recordID =
        GetParam().unique ? recordNumber : ReadBE<std::uint32_t>(&key[namePart + 3]) ^ 0x80000000U;
    return {key[0] != 0, std::string(key.begin() + 1, nameEnd), code, recordID};
  }

  // Short names over three letters share prefixes and trailing zeros; codes repeat. An
  // empty name is null.
  TValue RandomValue(std::uint32_t recordID) {
    const bool longNames = GetParam().nameSize > 100;
    // Long-name configs start every non-empty name with 300 'Q's, so neighbouring keys share
    // prefixes longer than 254 bytes.
    std::string name(longNames ? 300 : 0, 'Q');
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, longNames ? 20 : 8)(random_);
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('A' + Pick(3));
    if (length == 0) name.clear();
    // Codes range over −3..3, so equal names often repeat with the same code.
    const auto code = static_cast<std::int16_t>(static_cast<int>(Pick(7)) - 3);
    return {!name.empty(), name, code, recordID};
  }

  // The count must be at least 1. Callers pick elements only while the multiset is non-empty.
  std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

  // In a unique index a value whose name and code are present already.
  bool Taken(const TValue& value) const {
    if (!GetParam().unique) return false;
    // RecordID 0 sorts before every real ID (these start at 1), so lower_bound finds the first
    // value with that name and code, if there is one.
    const auto found = values_.lower_bound({std::get<0>(value), std::get<1>(value), std::get<2>(value), 0});
    return found != values_.end() && std::get<0>(*found) == std::get<0>(value) &&
           std::get<1>(*found) == std::get<1>(value) && std::get<2>(*found) == std::get<2>(value);
  }

  // Advancing from begin costs time linear in the multiset's size, which is acceptable at a few
  // thousand values.
  std::multiset<TValue>::iterator RandomElement() { return std::next(values_.begin(), static_cast<std::ptrdiff_t>(Pick(values_.size()))); }

  void InsertRandom() {
    // The record ID advances even when the insert is refused, so no ID is ever used twice.
    const TValue value = RandomValue(++lastRecordID_);
    if (Taken(value)) {
      // A refused duplicate must raise kErrDuplicateKey and leave the model unchanged.
      ASSERT_EQ(EngineErrorOf([&] { tree_->Insert(KeyOf(value), std::get<3>(value)); }), kErrDuplicateKey);
      return;
    }
    tree_->Insert(KeyOf(value), std::get<3>(value));
    values_.insert(value);
  }

  void DeleteRandom() {
    const auto victim = RandomElement();
    tree_->Delete(KeyOf(*victim), std::get<3>(*victim));
    values_.erase(victim);
  }

  void ReplaceRandom() {
    const auto old = RandomElement();
    // The replacement keeps the record's ID: only the name and code change.
    TValue changed = RandomValue(std::get<3>(*old));
    // In a unique index a taken value, including the old value itself, is skipped, because the
    // tree would refuse it.
    if (Taken(changed)) return;
    tree_->Replace(KeyOf(*old), KeyOf(changed), std::get<3>(*old));
    values_.erase(old);
    values_.insert(changed);
  }

  std::vector<std::string> Problems() { return CheckIndexTree(file_, slot_, KeyComparisonOf(*layout_), kRecordSlots); }

  std::vector<std::string> FileProblems(TIndexFile& file) {
    // One layout serves every slot the checker asks about.
    const TIndexCheckSubject subject{.comparisonOf = [&](std::uint8_t) { return KeyComparisonOf(*layout_); },
                                     .recordSlots = kRecordSlots,
                                     .recordCount = std::nullopt};
    return CheckIndexFile(file, subject);
  }

  // Every entry in key order, decoded, against the multiset; every key found at its
  // ordinal and reached by its ordinal.
  void Sweep() {
    std::vector<TValue> entries;
    // The forward walk checks that ordinals run 1, 2, 3 … This only holds because the multiset's
    // tuple order matches the encoded key order: not-null, zero-padded name, sign-flipped code,
    // then RecordID.
    for (TIndexPosition position = tree_->First(); position.Valid(); position = tree_->Next(position)) {
      const TValue value = ValueOf(tree_->KeyAt(position), position.recordNumber);
      ASSERT_EQ(std::get<3>(value), position.recordNumber);
      ASSERT_EQ(position.ordinal, entries.size() + 1);
      entries.push_back(value);
    }
    ASSERT_EQ(entries, std::vector<TValue>(values_.begin(), values_.end()));
    std::uint32_t ordinal = 1;
    for (const TValue& value : values_) {
      const TIndexSeek seek = tree_->Seek(KeyOf(value));
      ASSERT_TRUE(seek.found);
      ASSERT_EQ(seek.position.ordinal, ordinal);
      // Each key, found by Seek at ordinal i, must also be the position GotoOrdinal(i) returns.
      ASSERT_EQ(tree_->GotoOrdinal(ordinal), seek.position);
      ++ordinal;
    }
  }

  double InsertShare(int operation) const {
    // Example: at operation 1200 the insert share is 0.3. A roll below 0.3 inserts, a roll from
    // 0.3 to 0.4 replaces, and the rest deletes.
    if (operation < kOperations * 4 / 10) return 0.7;  // grow
    if (operation < kOperations * 7 / 10) return 0.3;  // shrink: branches merge and share
    return 0.65;                                       // grow again into freed pages
  }

  TEngineServices engine_;
  TIndexTable table_{engine_};
  // A second owner, used to open the same file as another user would see it.
  TIndexTable otherTable_{engine_};
  // Declared after table_ because it is constructed from it; members are built in declaration
  // order.
  TIndexFile file_{table_};
  std::vector<TFieldDescriptor> fields_;
  std::uint8_t slot_ = 0;
  std::unique_ptr<TKeyLayout> layout_;
  std::unique_ptr<TIndexTree> tree_;
  std::mt19937 random_;
  std::multiset<TValue> values_;
  std::uint32_t lastRecordID_ = 0;
};

TEST_P(IndexTreePropertyTest, TheTreeFollowsAnOrderedMultiset) {
  std::uniform_real_distribution<double> choice(0.0, 1.0);
  for (int operation = 1; operation <= kOperations; ++operation) {
    const double roll = choice(random_);
    // An empty model always inserts, because replace and delete need an element.
    if (values_.empty() || roll < InsertShare(operation)) {
      InsertRandom();
    } else if (roll < InsertShare(operation) + 0.1) {
      ReplaceRandom();
    } else {
      DeleteRandom();
    }
    // A fatal ASSERT inside a helper returns only from the helper, so the loop checks for it here.
    if (HasFatalFailure()) return;
    if (operation % kCheckEvery == 0) {
      ASSERT_EQ(Problems(), std::vector<std::string>{}) << "after operation " << operation;
      ASSERT_EQ(tree_->EntryTotal(), values_.size());
    }
    if (operation % kSweepEvery == 0) {
      Sweep();
      if (HasFatalFailure()) return;
    }
  }

  // What is on disk reads back as a sound index in another user's view.
  Flush(file_);
  // A second view of the same in-memory file, set up in the order it needs: memory mode, name,
  // page size, then open, read the header, and read the descriptors.
  TIndexFile other(otherTable_);
  other.SetInMemory(true);
  other.SetFileName(file_.FileName());
  other.SetPageSize(GetParam().pageSize);
  other.Open();
  other.ReadIndexHeader();
  other.ReadDescriptors();
  EXPECT_EQ(FileProblems(other), std::vector<std::string>{});

  // nextPage is the high-water mark. Deleting everything must not move it.
  const std::uint32_t nextPage = file_.Header().nextPage;
  while (!values_.empty()) DeleteRandom();
  EXPECT_EQ(file_.RootPage(slot_), 0U);
  EXPECT_EQ(tree_->EntryTotal(), 0U);
  EXPECT_EQ(file_.Header().nextPage, nextPage);
  std::uint32_t freePages = 0;
  // The walk is bounded by nextPage, so a looping free list cannot hang the test.
  for (std::uint32_t page = file_.Header().firstFreePage; page != 0 && freePages < nextPage;
       page = file_.GetUnboundPage(page)->NextPage()) {
    ++freePages;
  }
  // Every page handed out so far, 1 to nextPage − 1, must be back on the free list.
  EXPECT_EQ(freePages, nextPage - 1);
  EXPECT_EQ(FileProblems(file_), std::vector<std::string>{});

  // Re-growing must reuse freed pages, so the file does not grow.
  for (int i = 0; i < 200; ++i) InsertRandom();
  EXPECT_EQ(file_.Header().nextPage, nextPage);
  EXPECT_EQ(Problems(), std::vector<std::string>{});
  Sweep();
}

INSTANTIATE_TEST_SUITE_P(Configurations, IndexTreePropertyTest, ::testing::ValuesIn(Configs()), ConfigName);

}  // namespace
}  // namespace kura
