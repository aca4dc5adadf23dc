/*
 * Unit tests of TIndexTree on an in-memory file with 1024-byte pages, holding the default primary
 * index and a unique, uncompressed "ByName" index over a 100-character string. Most tests flush
 * the file and decode pages as they are on disk, checking splits, separators, counts and links
 * directly. Others check seeks, ordinals, stepping, ranges, runs, refused changes, an index
 * without counts, and restarts after a second user commits. Every comparison comes from
 * Comparison(), which keeps its key layout alive in layouts_.
 */
#include "engine/storage/index/index_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_check.h"
#include "engine/storage/index/index_test_support.h"
#include "engine/storage/keys/key_layout.h"

namespace kura {
namespace {

using index_test::DecodedPageOnDisk;
using index_test::EngineErrorOf;
using index_test::Flush;
using index_test::RecordIDKey;
using index_test::TDecodedPage;
using index_test::TIndexShape;
using index_test::TIndexTable;

constexpr std::uint32_t kPageSize = 1024;
constexpr std::uint16_t kName = 1;
// Name holds 100 characters: keys of 102 bytes, nine to a page.
constexpr std::size_t kNamePart = 102;
// A primary key is a not-null byte and a 4-byte RecordID, which makes 5 bytes.
const TIndexShape kRecordIDShape{.keySize = 5};
const TIndexShape kNameShape{.keySize = kNamePart};

std::vector<std::uint8_t> NameKey(const std::string& text) {
  std::vector<std::uint8_t> key(kNamePart);
  // The not-null byte. The rest stays zero after the text.
  key[0] = 1;
  std::copy(text.begin(), text.end(), key.begin() + 1);
  return key;
}

std::string Numbered(int number) {
  std::string text = std::to_string(number);
  // The number is zero-padded to five digits (7 → "K00007"), so text order equals number order for
  // 0..99999.
  return "K" + std::string(5 - text.size(), '0') + text;
}

class IndexTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is attached before the file is created, so the change check has a header to read.
    table_.Attach(&file_);
    index_test::CreateIndexFile(file_, kPageSize);
    const TIndexField name{.number = kName};
    nameSlot_ = file_.AddSecondaryIndex(
        MakeIndexDescriptor("ByName", std::span(&name, 1), true, false, TIndexCompression::icNone, fields_), fields_);
  }

  TKeyComparison Comparison(std::uint8_t slot) {
    // The layout is stored here because KeyComparisonOf keeps only a reference to it. Each call
    // adds one layout.
    layouts_.push_back(std::make_unique<TKeyLayout>(fields_, KeyDefinitionOf(file_.Descriptor(slot)), 0,
                                                    engine_.Errors(), "T"));
    return KeyComparisonOf(*layouts_.back());
  }

  std::vector<std::string> Problems(std::uint8_t slot) {
    return CheckIndexTree(file_, slot, Comparison(slot), kRecordSlots);
  }

  // The pages along the leftmost path, as on disk.
  std::vector<TDecodedPage> LeftmostPath(std::uint8_t slot, const TIndexShape& shape) {
    // The decoding reads disk bytes, so cached pages are written out first.
    Flush(file_);
    std::vector<TDecodedPage> path;
    for (std::uint32_t page = file_.RootPage(slot); page != 0;) {
      path.push_back(DecodedPageOnDisk(file_, page, shape));
      // Page types 2 and 3 end the walk as leaves; any other type is followed through its first
      // entry's pointer.
      page = path.back().type == 2 || path.back().type == 3 ? 0 : path.back().entries.front().pointer;
    }
    return path;
  }

  static constexpr std::uint32_t kRecordSlots = 100000;

  TEngineServices engine_;
  TIndexTable table_{engine_};
  TIndexFile file_{table_};
  std::vector<TFieldDescriptor> fields_ =
      index_test::LaidOut({{.name = "Name", .type = kTypeString, .declaredSize = 100}});
  std::uint8_t nameSlot_ = 0;
  std::vector<std::unique_ptr<TKeyLayout>> layouts_;
};

// 112 RecordID keys fit one leaf. The 113th splits page 1: page 2 becomes the right leaf and page
// 3 the new root. Its entry counts, 57 + 56, add up to 113.
TEST_F(IndexTreeTest, TheHundredAndThirteenthRecordIDSplitsTheRootLeaf) {
  TIndexTree tree(file_, kPrimaryIndexSlot, Comparison(kPrimaryIndexSlot));
  for (std::uint32_t record = 1; record <= 112; ++record) tree.Insert(RecordIDKey(record), record);
  Flush(file_);
  EXPECT_EQ(file_.RootPage(0), 1U);
  EXPECT_EQ(DecodedPageOnDisk(file_, 1, kRecordIDShape).entryCount, 112);

  tree.Insert(RecordIDKey(113), 113);
  Flush(file_);
  ASSERT_EQ(file_.RootPage(0), 3U);
  const TDecodedPage root = DecodedPageOnDisk(file_, 3, kRecordIDShape);
  EXPECT_EQ(root.type, 0);
  ASSERT_EQ(root.entryCount, 2);
  EXPECT_EQ(root.entries[0].key, RecordIDKey(1));
  EXPECT_EQ(root.entries[0].pointer, 1U);
  EXPECT_EQ(root.entries[0].count, 57U);
  EXPECT_EQ(root.entries[1].key, RecordIDKey(58));
  EXPECT_EQ(root.entries[1].pointer, 2U);
  EXPECT_EQ(root.entries[1].count, 56U);
  const TDecodedPage left = DecodedPageOnDisk(file_, 1, kRecordIDShape);
  const TDecodedPage right = DecodedPageOnDisk(file_, 2, kRecordIDShape);
  EXPECT_EQ(left.type, 2);
  EXPECT_EQ(left.entryCount, 57);
  EXPECT_EQ(left.previous, 0U);
  EXPECT_EQ(left.next, 2U);
  EXPECT_EQ(right.type, 2);
  EXPECT_EQ(right.entryCount, 56);
  EXPECT_EQ(right.previous, 1U);
  EXPECT_EQ(right.next, 0U);
  EXPECT_EQ(right.entries.front().key, RecordIDKey(58));
  EXPECT_EQ(right.entries.back().pointer, 113U);
  EXPECT_TRUE(Problems(0).empty());
}

TEST_F(IndexTreeTest, ASmallestKeyBecomesTheSeparatorAlongTheLeftmostPath) {
  TIndexTree tree(file_, nameSlot_, Comparison(nameSlot_));
  // 200 keys of 102 bytes, at most nine to a page, give at least three levels.
  for (int i = 1; i <= 200; ++i) tree.Insert(NameKey(Numbered(i)), static_cast<std::uint32_t>(i));
  ASSERT_GE(LeftmostPath(nameSlot_, kNameShape).size(), 3U);
  // "A" sorts before every "K…" key, so it must become the first key of each page down the
  // leftmost path. Deleting it must restore K00001 there.
  tree.Insert(NameKey("A"), 500);
  for (const TDecodedPage& page : LeftmostPath(nameSlot_, kNameShape)) EXPECT_EQ(page.entries.front().key, NameKey("A"));
  EXPECT_TRUE(Problems(nameSlot_).empty());
  tree.Delete(NameKey("A"), 500);
  for (const TDecodedPage& page : LeftmostPath(nameSlot_, kNameShape)) {
    EXPECT_EQ(page.entries.front().key, NameKey(Numbered(1)));
  }
}

TEST_F(IndexTreeTest, DeletingEveryEntryFreesEveryPageForReuse) {
  TIndexTree tree(file_, nameSlot_, Comparison(nameSlot_));
  // 307 is prime and i < 307, so i·7 mod 307 gives 300 distinct, scrambled keys.
  for (int i = 1; i <= 300; ++i) tree.Insert(NameKey(Numbered(i * 7 % 307)), static_cast<std::uint32_t>(i));
  const std::uint32_t nextPage = file_.Header().nextPage;
  for (int i = 1; i <= 300; ++i) {
    tree.Delete(NameKey(Numbered(i * 7 % 307)), static_cast<std::uint32_t>(i));
    if (i % 10 == 0) {
      // Checking every tenth delete catches breakage during merges, not just at the end.
      ASSERT_TRUE(Problems(nameSlot_).empty()) << i;
    }
  }
  EXPECT_EQ(file_.RootPage(nameSlot_), 0U);
  EXPECT_EQ(tree.EntryTotal(), 0U);
  // Freed pages stay in the file, so nextPage stays where the inserts left it.
  EXPECT_EQ(file_.Header().nextPage, nextPage);
  const TIndexCheckSubject subject{.comparisonOf = [&](std::uint8_t slot) { return Comparison(slot); },
                                   .recordSlots = kRecordSlots,
                                   .recordCount = std::nullopt};
  EXPECT_TRUE(CheckIndexFile(file_, subject).empty());  // every page is on the free list

  for (int i = 1; i <= 300; ++i) tree.Insert(NameKey(Numbered(i * 7 % 307)), static_cast<std::uint32_t>(i));
  // Inserting the same keys again must take every page from the free list.
  EXPECT_EQ(file_.Header().nextPage, nextPage);
  EXPECT_TRUE(CheckIndexFile(file_, subject).empty());
}

TEST_F(IndexTreeTest, SearchesGiveOrdinalsAndStepAcrossLeaves) {
  TIndexTree tree(file_, kPrimaryIndexSlot, Comparison(kPrimaryIndexSlot));
  // Record r holds key 2r, so exact seeks hit even keys and odd keys fall between entries.
  for (std::uint32_t record = 1; record <= 300; ++record) tree.Insert(RecordIDKey(record * 2), record);
  EXPECT_EQ(tree.EntryTotal(), 300U);

  const TIndexSeek exact = tree.Seek(RecordIDKey(100));
  EXPECT_TRUE(exact.found);
  EXPECT_EQ(exact.position.ordinal, 50U);
  EXPECT_EQ(exact.position.recordNumber, 50U);
  const TIndexSeek between = tree.Seek(RecordIDKey(225));
  EXPECT_FALSE(between.found);
  // 225 lies between 224 (record 112) and 226 (record 113).
  EXPECT_EQ(between.position.recordNumber, 113U);  // the first key above: 226
  EXPECT_EQ(between.position.ordinal, 113U);
  EXPECT_EQ(tree.KeyAt(between.position), RecordIDKey(226));
  const TIndexSeek beyond = tree.Seek(RecordIDKey(1000));
  EXPECT_FALSE(beyond.position.Valid());
  // Above every key, the position is invalid but the ordinal is the total + 1.
  EXPECT_EQ(beyond.position.ordinal, 301U);
  EXPECT_EQ(tree.Seek(RecordIDKey(0)).position, tree.First());

  for (std::uint32_t ordinal = 1; ordinal <= 300; ++ordinal) {
    ASSERT_EQ(tree.GotoOrdinal(ordinal).recordNumber, ordinal);
  }
  EXPECT_FALSE(tree.GotoOrdinal(0).Valid());
  EXPECT_FALSE(tree.GotoOrdinal(301).Valid());

  std::uint32_t expected = 1;
  for (TIndexPosition position = tree.First(); position.Valid(); position = tree.Next(position), ++expected) {
    ASSERT_EQ(position.recordNumber, expected);
    ASSERT_EQ(position.ordinal, expected);
  }
  EXPECT_EQ(expected, 301U);
  EXPECT_EQ(tree.Last().ordinal, 300U);
  EXPECT_FALSE(tree.Prior(tree.First()).Valid());
  // With sequential inserts, the first split leaves records 1..57 on the first leaf. Ordinal 58
  // heads the next leaf, so this Prior crosses a link.
  EXPECT_EQ(tree.Prior(tree.GotoOrdinal(58)).recordNumber, 57U);
}

TEST_F(IndexTreeTest, RangesCollectTheirRecordsAndRunsCountConsecutiveRecords) {
  TIndexTree tree(file_, kPrimaryIndexSlot, Comparison(kPrimaryIndexSlot));
  for (std::uint32_t record = 1; record <= 300; ++record) tree.Insert(RecordIDKey(record * 2), record);
  // Keys 2, 4, ..., 600 belong to records 1..300.
  const struct {
    std::uint32_t low, high;
    bool lowInclusive, highInclusive;
    std::int32_t first, count;
  } cases[] = {
      {11, 40, true, true, 6, 15},   {40, 11, true, true, 0, 0},    {10, 40, false, false, 6, 14},
      {10, 40, true, false, 5, 15},  {10, 40, false, true, 6, 15},  {0, 600, true, true, 1, 300},
      {600, 700, false, true, 0, 0}, {0, 1, true, true, 0, 0},      {40, 40, true, true, 20, 1},
      {40, 40, false, true, 0, 0},
  };
  for (const auto& c : cases) {
    const TKeyRange range{.low = RecordIDKey(c.low), .high = RecordIDKey(c.high), .lowInclusive = c.lowInclusive,
                          .highInclusive = c.highInclusive};
    // A 300-slot bitmap covers records 1..300 exactly.
    TRecordsBitmap records(300);
    tree.CollectRange(range, records);
    EXPECT_EQ(records.CountSet(), c.count) << c.low << ".." << c.high;
    EXPECT_EQ(tree.CountRange(range), static_cast<std::uint32_t>(c.count)) << c.low << ".." << c.high;
    std::int32_t first = 0;
    if (c.count > 0 && records.FindNext(first)) {
      EXPECT_EQ(first, c.first) << c.low << ".." << c.high;
    }
  }
  TRecordsBitmap tooSmall(10);
  // Ten slots cannot hold record 11, so the range raises corruption.
  EXPECT_EQ(EngineErrorOf([&] { tree.CollectRange({.low = RecordIDKey(0), .high = RecordIDKey(600)}, tooSmall); }),
            kErrIndexBuffersCorrupt);

  EXPECT_EQ(tree.CountRun(tree.First(), true, 16), 16U);
  EXPECT_EQ(tree.CountRun(tree.Last(), false, 1000), 300U);
  // Last has no next entry, so the run is that entry alone.
  EXPECT_EQ(tree.CountRun(tree.Last(), true, 16), 1U);
  tree.Delete(RecordIDKey(20), 10);
  EXPECT_EQ(tree.CountRun(tree.First(), true, 16), 9U);
  // With record 10 gone, ordinal 12 is record 13.
  EXPECT_EQ(tree.CountRun(tree.GotoOrdinal(12), false, 16), 3U);  // records 13, 12, 11
}

TEST_F(IndexTreeTest, ChangesThatWouldBreakTheIndexAreRefused) {
  TIndexTree tree(file_, nameSlot_, Comparison(nameSlot_));
  for (int i = 1; i <= 50; ++i) tree.Insert(NameKey(Numbered(i)), static_cast<std::uint32_t>(i));
  try {
    tree.Insert(NameKey(Numbered(7)), 99);
    ADD_FAILURE() << "a duplicate key was inserted";
  } catch (const EKuraEngineError& error) {
    // A duplicate names the index it hit.
    EXPECT_EQ(error.EngineCode(), kErrDuplicateKey);
    EXPECT_EQ(error.ContextIndex(), "ByName");
  }
  // Deleting a key the index lacks, or a present key under another record number, is treated as
  // corrupt index buffers.
  EXPECT_EQ(EngineErrorOf([&] { tree.Delete(NameKey("Missing"), 1); }), kErrIndexBuffersCorrupt);
  EXPECT_EQ(EngineErrorOf([&] { tree.Delete(NameKey(Numbered(7)), 8); }), kErrIndexBuffersCorrupt);
  // A replacement whose new key is taken keeps the old entry.
  EXPECT_EQ(EngineErrorOf([&] { tree.Replace(NameKey(Numbered(7)), NameKey(Numbered(8)), 7); }), kErrDuplicateKey);
  EXPECT_TRUE(tree.Seek(NameKey(Numbered(7))).found);
  // "Z" sorts after every "K…" key, so record 7 moves to the last position while the total stays
  // 50.
  tree.Replace(NameKey(Numbered(7)), NameKey("Z"), 7);
  EXPECT_FALSE(tree.Seek(NameKey(Numbered(7))).found);
  EXPECT_EQ(tree.Last().recordNumber, 7U);
  EXPECT_EQ(tree.EntryTotal(), 50U);
  EXPECT_TRUE(Problems(nameSlot_).empty());
}

TEST_F(IndexTreeTest, IndexesWithoutCountsStoreNoneAndCountByWalking) {
  const TIndexField name{.number = kName};
  TIndexDescriptor descriptor =
      MakeIndexDescriptor("Plain", std::span(&name, 1), true, false, TIndexCompression::icNone, fields_);
  // The descriptor is marked before the slot is added, so the index is built without subtree
  // counts.
  descriptor.noCounts = true;
  const std::uint8_t slot = file_.AddSecondaryIndex(descriptor, fields_);
  TIndexTree tree(file_, slot, Comparison(slot));
  for (int i = 1; i <= 40; ++i) tree.Insert(NameKey(Numbered(i)), static_cast<std::uint32_t>(i));
  EXPECT_EQ(tree.EntryTotal(), 40U);
  // Without counts, every ordinal is 0.
  EXPECT_EQ(tree.Seek(NameKey(Numbered(3))).position.ordinal, 0U);
  EXPECT_THROW(tree.GotoOrdinal(1), std::logic_error);
  const std::vector<TDecodedPage> path = LeftmostPath(slot, TIndexShape{.keySize = kNamePart, .counts = false});
  ASSERT_GE(path.size(), 2U);
  // The front of the path is a branch root, since the path has at least two pages. Its entry is
  // the key plus a 4-byte child pointer, with no count stored.
  EXPECT_EQ(path.front().entries.front().storedSize, kNamePart + 4);
  EXPECT_TRUE(Problems(slot).empty());
}

// Two users of one index file: the second commits while the first holds a stale root.
TEST_F(IndexTreeTest, OperationsStartAgainWhenAnotherUserCommittedMeanwhile) {
  TIndexTree tree(file_, kPrimaryIndexSlot, Comparison(kPrimaryIndexSlot));
  for (std::uint32_t record = 1; record <= 500; ++record) tree.Insert(RecordIDKey(record), record);
  Flush(file_);
  // The first user keeps only its root in the cache; it goes stale below.
  file_.DropAll();
  file_.GetPage(file_.RootPage(0), 0);

  TIndexTable otherTable(engine_);
  TIndexFile other(otherTable);
  // The other table watches its own file's header.
  otherTable.Attach(&other);
  other.SetInMemory(true);
  other.SetFileName(file_.FileName());
  other.SetPageSize(kPageSize);
  other.Open();
  other.ReadIndexHeader();
  other.ReadDescriptors();
  TIndexTree otherTree(other, kPrimaryIndexSlot, Comparison(kPrimaryIndexSlot));
  // 300 inserts through the second view grow the tree beneath the first user's cached root.
  for (std::uint32_t record = 501; record <= 800; ++record) otherTree.Insert(RecordIDKey(record), record);
  Flush(other);

  EXPECT_TRUE(tree.Seek(RecordIDKey(700)).found);
  // The first user met the commit once: its caches were dropped, the Seek restarted, and the Seek
  // then found the key.
  EXPECT_EQ(table_.changesSeen, 1);
  EXPECT_EQ(tree.EntryTotal(), 800U);

  tree.Insert(RecordIDKey(801), 801);
  Flush(file_);
  // The second view drops its caches and re-reads the header itself before reading the first
  // user's insert.
  other.DropAll();
  other.ReadIndexHeader();
  EXPECT_EQ(otherTree.EntryTotal(), 801U);
  EXPECT_TRUE(CheckIndexTree(other, 0, Comparison(0), kRecordSlots).empty());
}

}  // namespace
}  // namespace kura
