/*
 * Tests index pages end to end through TIndexFile. WriteLeaf builds and flushes a leaf, and the
 * result is checked in one of two ways. Its disk bytes are decoded by the hand-written decoder in
 * index_test_support, or the page is read back through a second TIndexFile made by Reopen. Cases
 * cover every uniqueness and compression mix, the exact bytes of packed entries, the 254 cap on
 * packed lengths, and read-back equality. They also cover switching a page between leaf and
 * branch, and the rejection of damaged pages as corrupt buffers. Tests add indexes to the same
 * file, each in its own slot.
 */
#include "engine/storage/index/index_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/index/index_test_support.h"

namespace kura {
namespace {

using index_test::DecodedPageOnDisk;
using index_test::EngineErrorOf;
using index_test::Flush;
using index_test::TDecodedPage;
using index_test::TIndexShape;
using index_test::TIndexTable;

// Used both to create the file and for the second view; the patch offsets in the corruption test
// also depend on it.
constexpr std::uint32_t kPageSize = 1024;
// Field numbers as LaidOut assigns them, counting from 1 in fields_ order.
constexpr std::uint16_t kName = 1;
constexpr std::uint16_t kLong = 2;
// Name is a String of 12 characters: a null byte and 13 bytes of text in a key.
constexpr std::size_t kNamePart = 14;
// Key bytes for the 300-character Long field, enough for shared prefixes and zero runs to pass the
// 254 cap.
constexpr std::size_t kLongPart = 302;
// Size of the RecordID suffix that TextKey appends in a non-unique index.
constexpr std::size_t kSuffix = 4;

// The key of an index on one text field: not null, the text zero-filled, and for a
// non-unique index the RecordID suffix (big-endian, sign bit inverted).
std::vector<std::uint8_t> TextKey(const std::string& text, std::size_t part, bool unique, std::uint32_t recordID) {
  // For "AB", part 14, non-unique, record 7: 1, 'A', 'B', eleven zeros, then 0x80, 0, 0, 7, which
  // is 18 bytes.
  std::vector<std::uint8_t> key(part + (unique ? 0 : kSuffix));
  key[0] = 1;
  std::copy(text.begin(), text.end(), key.begin() + 1);
  if (!unique) WriteBE<std::uint32_t>(&key[part], recordID ^ 0x80000000U);
  return key;
}

// One leaf entry to write; record serves both as the RecordID suffix and as the entry pointer.
struct TEntry {
  std::string text;
  std::uint32_t record;
};

class IndexPageTest : public ::testing::Test {
 protected:
  // The table is attached first because CreateIndexFile names the file after the owning table.
  void SetUp() override {
    table_.Attach(&file_);
    index_test::CreateIndexFile(file_, kPageSize);
  }

  // A secondary index on one field; returns its slot.
  std::uint8_t AddIndex(std::uint16_t field, bool unique, int compression) {
    const TIndexField key{.number = static_cast<std::int16_t>(field)};
    // Names run I1, I2, and so on by index count, so repeated calls in one test add distinct
    // indexes.
    return file_.AddSecondaryIndex(
        MakeIndexDescriptor(std::string("I").append(std::to_string(file_.SecondaryIndexCount() + 1)), std::span(&key, 1), unique, false,
                            static_cast<TIndexCompression>(compression), fields_),
        fields_);
  }

  // A root leaf of the index in `slot` holding `entries` in order, written to disk.
  std::uint32_t WriteLeaf(std::uint8_t slot, std::size_t part, const std::vector<TEntry>& entries) {
    TPageHandle page = file_.AllocatePage(slot);
    page->SetType(TPageType::ptRootLeaf);
    const bool unique = file_.Descriptor(slot).unique;
    for (const TEntry& entry : entries) {
      // Each key is inserted after the current last entry, so entries keep the order of the list.
      const std::uint16_t position = page->InsertEntryAfter(page->Count(), TextKey(entry.text, part, unique, entry.record));
      page->SetEntryPointer(position, entry.record);
    }
    // The page number is taken before the handle is released.
    const std::uint32_t number = page->Number();
    page.Release();
    Flush(file_);
    return number;
  }

  TIndexShape ShapeOf(std::uint8_t slot) const {
    const TIndexDescriptor& descriptor = file_.Descriptor(slot);
    return TIndexShape{.keySize = descriptor.keySize, .unique = descriptor.unique, .compression = descriptor.compression};
  }

  // Another user's view of the file, reading what is on disk.
  std::unique_ptr<TIndexFile> Reopen() {
    // The second view sits on otherTable_ with its own cache, so it takes pages from disk rather
    // than from file_.
    auto other = std::make_unique<TIndexFile>(otherTable_);
    other->SetInMemory(true);
    other->SetFileName(file_.FileName());
    other->SetPageSize(kPageSize);
    other->Open();
    other->ReadIndexHeader();
    other->ReadDescriptors();
    return other;
  }

  TEngineServices engine_;
  TIndexTable table_{engine_};
  TIndexTable otherTable_{engine_};
  TIndexFile file_{table_};
  std::vector<TFieldDescriptor> fields_ = index_test::LaidOut({
      {.name = "Name", .type = kTypeString, .declaredSize = 12},
      {.name = "Long", .type = kTypeString, .declaredSize = 300},
  });
};

TEST_F(IndexPageTest, LeafEntriesAreStoredAsTheLayoutTableSays) {
  // Equal values in a non-unique index differ in their RecordID suffix only.
  const std::vector<TEntry> entries = {{"AB", 7}, {"AB", 12}, {"ABC", 8}, {"B", 9}};
  // Each pass adds a fresh index, so the passes never share a page or slot.
  for (const bool unique : {true, false}) {
    for (int compression = 0; compression <= 3; ++compression) {
      SCOPED_TRACE("unique " + std::to_string(unique) + ", compression " + std::to_string(compression));
      const std::uint8_t slot = AddIndex(kName, unique, compression);
      std::vector<TEntry> stored = entries;
      // A unique index cannot hold two equal keys, so the second "AB" is dropped.
      if (unique) stored.erase(stored.begin() + 1);
      const TDecodedPage page = DecodedPageOnDisk(file_, WriteLeaf(slot, kNamePart, stored), ShapeOf(slot));
      // 3 is ptRootLeaf, the type WriteLeaf sets.
      EXPECT_EQ(page.type, 3);
      ASSERT_EQ(page.entryCount, stored.size());
      std::size_t packedBytes = 0;
      for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(page.entries[i].key, TextKey(stored[i].text, kNamePart, unique, stored[i].record));
        EXPECT_EQ(page.entries[i].pointer, stored[i].record);
        packedBytes += page.entries[i].storedSize;
      }
      EXPECT_EQ(page.entries[0].prefix, 0);
      // Plain leaves record no encoded size; packed leaves record the sum of their entry sizes.
      EXPECT_EQ(page.encodedSize, compression == 0 ? 0 : packedBytes);
      // Bytes after the last entry must stay zero.
      EXPECT_TRUE(page.zeroTail);
    }
  }
}

TEST_F(IndexPageTest, PackedEntriesKeepTheRecordIDSuffix) {
  const std::uint8_t trailing = AddIndex(kName, false, 2);
  const std::uint8_t full = AddIndex(kName, false, 3);
  const std::uint8_t duplicate = AddIndex(kName, true, 1);
  // Returns count entry bytes starting at from, counted after the 13-byte header.
  auto entryBytes = [&](std::uint32_t page, std::size_t from, std::size_t count) {
    const std::vector<std::uint8_t> image = index_test::PageOnDisk(file_, page);
    return std::vector<std::uint8_t>(image.begin() + 13 + static_cast<std::ptrdiff_t>(from),
                                     image.begin() + 13 + static_cast<std::ptrdiff_t>(from + count));
  };
  // s = 11 zeros before the suffix; key bytes 0..2, the suffix, the record number.
  const std::uint32_t trailingPage = WriteLeaf(trailing, kNamePart, {{"AB", 7}, {"AB", 12}});
  EXPECT_EQ(entryBytes(trailingPage, 0, 24), (std::vector<std::uint8_t>{11, 1, 'A', 'B', 0x80, 0, 0, 7, 7, 0, 0, 0,  //
                                                                        11, 1, 'A', 'B', 0x80, 0, 0, 12, 12, 0, 0, 0}));
  // The second key shares 17 bytes: fewer than 5 remain, so nothing more is left out.
  const std::uint32_t fullPage = WriteLeaf(full, kNamePart, {{"AB", 7}, {"AB", 12}});
  // The first entry is p 0 and s 11, then the same 11 bytes as on the trailing-byte page, 13 bytes
  // in all. The second shares key bytes 0..16 and stores only byte 17 and the record number.
  EXPECT_EQ(entryBytes(fullPage, 0, 20), (std::vector<std::uint8_t>{0, 11, 1, 'A', 'B', 0x80, 0, 0, 7, 7, 0, 0, 0,  //
                                                                    17, 0, 12, 12, 0, 0, 0}));
  // Unique keys with prefix packing are 14 bytes, so the first entry takes 1 + 14 + 4 = 19 bytes
  // and the second entry starts at 19.
  const std::uint32_t duplicatePage = WriteLeaf(duplicate, kNamePart, {{"AB", 7}, {"ABC", 8}});
  // "ABC" shares 1, 'A', 'B' with "AB": p is 3, then 'C' and ten zeros (key bytes 3..13), then
  // record 8.
  std::vector<std::uint8_t> second = {3, 'C'};
  second.resize(12);
  second.insert(second.end(), {8, 0, 0, 0});
  EXPECT_EQ(entryBytes(duplicatePage, 19, 16), second);
}

TEST_F(IndexPageTest, PrefixAndSuffixLengthsStopAt254) {
  // In the 302-byte key, "Y" ends in 300 zeros and the last two keys share 291 bytes, so both runs
  // exceed 254.
  const std::string shared(290, 'X');
  for (const int compression : {1, 2, 3}) {
    SCOPED_TRACE(compression);
    const std::uint8_t slot = AddIndex(kLong, true, compression);
    const std::uint32_t page = WriteLeaf(slot, kLongPart, {{"Y", 1}, {shared + "a", 2}, {shared + "b", 3}});
    const TDecodedPage decoded = DecodedPageOnDisk(file_, page, ShapeOf(slot));
    ASSERT_EQ(decoded.entries.size(), 3U);
    // Compression 1 stores no suffix byte, so the suffix reads as 0.
    EXPECT_EQ(decoded.entries[0].suffix, compression == 1 ? 0 : 254);
    // Compression 2 stores no prefix byte, so the prefix reads as 0.
    EXPECT_EQ(decoded.entries[2].prefix, compression == 2 ? 0 : 254);
    EXPECT_EQ(decoded.entries[2].key, TextKey(shared + "b", kLongPart, true, 3));
    // The page API numbers entries from 1; the reopened view must rebuild the same key from the
    // capped prefix.
    EXPECT_TRUE(std::ranges::equal(Reopen()->GetPage(page, slot)->EntryKey(3), decoded.entries[2].key));
  }
}

TEST_F(IndexPageTest, PagesReadBackAsWritten) {
  // Full packing in a non-unique index exercises both length bytes.
  const std::uint8_t slot = AddIndex(kName, false, 3);
  const std::uint32_t number = WriteLeaf(slot, kNamePart, {{"AB", 7}, {"AB", 12}, {"ABC", 8}, {"B", 9}});
  const auto other = Reopen();
  const TPageHandle read = other->GetPage(number, slot);
  const TPageHandle written = file_.GetPage(number, slot);
  // read comes from disk, and written comes from file_'s cache.
  EXPECT_TRUE(read->Equals(*written));
  EXPECT_EQ(read->EncodedSize(), written->EncodedSize());
  for (std::uint16_t i = 1; i <= 4; ++i) {
    EXPECT_TRUE(std::ranges::equal(read->EntryKey(i), written->EntryKey(i)));
    EXPECT_EQ(read->EntryPointer(i), written->EntryPointer(i));
    EXPECT_EQ(read->EntryPacking(i), written->EntryPacking(i));
  }
  // Changing a key repacks it and its successor.
  written->SetEntryKey(2, TextKey("AA", kNamePart, false, 12));
  // read still holds the disk image, so the two pages now differ.
  EXPECT_FALSE(read->Equals(*written));
  read->CopyFrom(*written);
  EXPECT_TRUE(read->Equals(*written));
}

TEST_F(IndexPageTest, PagesTurningBetweenLeafAndBranchKeepKeysAndPointers) {
  for (const int compression : {0, 3}) {
    SCOPED_TRACE(compression);
    // The type change happens in memory on a page written as a leaf, so its entries must be
    // converted to the branch layout.
    const std::uint8_t slot = AddIndex(kName, false, compression);
    const std::vector<TEntry> entries = {{"AB", 7}, {"ABC", 8}, {"B", 9}};
    const std::uint32_t number = WriteLeaf(slot, kNamePart, entries);
    TPageHandle page = file_.GetPage(number, slot);
    page->SetType(TPageType::ptRootBranch);
    page->SetEntryCount(2, 40);
    // The handle is released and the page flushed so that the reopened view reads the branch from
    // disk.
    page.Release();
    Flush(file_);
    const auto other = Reopen();
    const TPageHandle branch = other->GetPage(number, slot);
    ASSERT_EQ(branch->Count(), 3);
    // Branches record no encoded size, even when the leaf was packed.
    EXPECT_EQ(branch->EncodedSize(), 0);
    // The 40 passed to SetEntryCount is expected back as the branch's SubtreeTotal.
    EXPECT_EQ(branch->SubtreeTotal(), 40u);
    for (std::uint16_t i = 1; i <= 3; ++i) {
      EXPECT_TRUE(std::ranges::equal(branch->EntryKey(i), TextKey(entries[i - 1].text, kNamePart, false, entries[i - 1].record)));
      EXPECT_EQ(branch->EntryPointer(i), entries[i - 1].record);
    }
    branch->SetType(TPageType::ptRootLeaf);
    EXPECT_EQ(branch->EntryPointer(3), 9u);
    // On a leaf, SubtreeTotal is expected to equal the entry count, 3.
    EXPECT_EQ(branch->SubtreeTotal(), 3u);
    // "ABC" after "AB" shares the presence byte and two letters when keys are packed.
    EXPECT_EQ(branch->EntryPacking(2).prefix, compression == 0 ? 0 : 3);
  }
}

TEST_F(IndexPageTest, MalformedPagesAreCorruptBuffers) {
  const std::uint8_t packed = AddIndex(kName, false, 3);
  const std::uint8_t plain = AddIndex(kName, false, 0);
  // Keys are 18 bytes; the first entry on the packed page starts at offset 13 with its prefix
  // byte, and its suffix byte is at 14.
  const std::uint32_t packedPage = WriteLeaf(packed, kNamePart, {{"AB", 7}, {"AC", 8}});
  const std::uint32_t plainPage = WriteLeaf(plain, kNamePart, {{"AB", 7}});
  // Writes bytes straight into the disk image of a page, bypassing the cache; page n starts at
  // DataStart + (n - 1) * kPageSize.
  auto patch = [&](std::uint32_t page, std::size_t offset, std::vector<std::uint8_t> bytes) {
    file_.EnterIO();
    file_.SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(TIndexFile::DataStart() + (page - 1) * kPageSize + offset));
    file_.WriteBuffer(bytes);
    file_.LeaveIO();
  };
  // Offsets used: 0 is the type, 1 the entry count, 11 the encoded size, and 13 and 14 the first
  // packed entry's prefix and suffix bytes.
  const struct {
    std::uint32_t page;
    std::uint8_t slot;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } damages[] = {
      {plainPage, plain, 0, {9}},               // no such page type
      {plainPage, plain, 1, {0xFF, 0}},         // 255 entries of 22 bytes
      {packedPage, packed, 13, {2}},            // the first entry shares bytes
      {packedPage, packed, 11, {0xFF, 0}},      // encoded size
      {packedPage, packed, 1, {200, 0}},        // entries beyond the page
      {packedPage, packed, 14, {0xFF}},         // a suffix length of 255
  };
  for (const auto& damage : damages) {
    patch(damage.page, damage.offset, damage.bytes);
    // A fresh view reads the damaged bytes from disk, while file_'s cache still holds the sound
    // page.
    EXPECT_EQ(EngineErrorOf([&] { Reopen()->GetPage(damage.page, damage.slot); }), kErrIndexBuffersCorrupt)
        << damage.offset;
    // The sound page, still cached, is written over the damage again.
    file_.GetPage(damage.page, damage.slot).Get()->MarkDirty();
    // Restoring the page before the next case leaves each case with a single fault.
    Flush(file_);
  }
}

}  // namespace
}  // namespace kura
