/*
 * Tests TIndexFile against its on-disk layout using offsets written out independently of the
 * codec: the new-file header and default descriptors, secondary index order and lookup, index
 * removal, definition checks, open-time and verify-time refusals, encipherment, free-list reuse
 * and table full, emptying, and the checker's reports of unreached pages. A fixture creates a
 * 1024-byte-page file; Reopen gives a second, separately cached view of the same file, as another
 * user would have. Raw patches go to disk beneath the cache and cipher, so only a fresh read sees
 * them.
 */
#include "engine/storage/index/index_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/common/md5.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_check.h"
#include "engine/storage/index/index_tree.h"
#include "engine/storage/keys/key_layout.h"
#include "engine/storage/index/index_test_support.h"

namespace kura {
namespace {

using index_test::CreateIndexFile;
using index_test::DiskBytes;
using index_test::EngineErrorOf;
using index_test::Flush;
using index_test::LaidOut;
using index_test::TIndexTable;

constexpr std::uint32_t kPageSize = 1024;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDescriptorSize = 768;
constexpr std::size_t kDescriptorAreaOffset = 512;
// 512 + 32 * 768 = 25088: header plus descriptor area, where page 1 begins.
constexpr std::size_t kDataStart = 25088;

// Offsets of the layout tables, spelled out here rather than taken from the code.
constexpr std::size_t kHeaderVersion = 8;
// The 16-byte signature digest runs from 9 up to 25, where the free-list head begins.
constexpr std::size_t kHeaderSignature = 9;
constexpr std::size_t kHeaderFreeHead = 25;
constexpr std::size_t kHeaderNextPage = 29;
constexpr std::size_t kHeaderSecondaryCount = 33;
constexpr std::size_t kHeaderRoots = 34;
constexpr std::size_t kHeaderSecondRoots = 162;
constexpr std::size_t kHeaderChanged = 290;
constexpr std::size_t kDescriptorKeySize = 61;
constexpr std::size_t kDescriptorDescending = 126;
constexpr std::size_t kDescriptorNoCase = 127;
constexpr std::size_t kDescriptorUnique = 128;
constexpr std::size_t kDescriptorCompression = 129;
constexpr std::size_t kDescriptorFieldCount = 130;
// One byte per field for 128 fields: 131 + 128 = 259, where the field numbers start.
constexpr std::size_t kDescriptorFieldDescending = 131;
constexpr std::size_t kDescriptorFieldNumbers = 259;
// Field numbers are 2 bytes each: 259 + 128 * 2 = 515.
constexpr std::size_t kDescriptorNoCounts = 515;

// Field numbers follow list order: Name 1 through Code 5, as the constants below spell out.
std::vector<TFieldDescriptor> PeopleFields() {
  return LaidOut({
      {.name = "Name", .type = kTypeString, .declaredSize = 20},
      {.name = "Age", .type = kTypeInteger},
      {.name = "Photo", .type = kTypeBlob, .subtype = kSubtypeGraphic},
      {.name = "Price", .type = kTypeBcd, .scale = 2},
      {.name = "Code", .type = kTypeString, .declaredSize = 400},
  });
}

constexpr std::uint16_t kName = 1;
constexpr std::uint16_t kAge = 2;
constexpr std::uint16_t kPhoto = 3;
constexpr std::uint16_t kPrice = 4;
constexpr std::uint16_t kCode = 5;

// Every test descriptor is laid out against PeopleFields, so key sizes depend on those field
// sizes.
TIndexDescriptor Index(std::string_view name, std::vector<TIndexField> fields, bool unique = false,
                       TIndexCompression compression = TIndexCompression::icNone) {
  return MakeIndexDescriptor(name, fields, unique, false, compression, PeopleFields());
}

class IndexFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    table_.Attach(&file_);
    // Each test starts from a freshly created, flushed file with one header write.
    CreateIndexFile(file_, kPageSize);
  }

  // A second view of the same file, as another user opening the table would have it.
  std::unique_ptr<TIndexFile> Reopen() {
    // A separate table owner gives this view its own cache, so it sees only what reached the disk.
    auto other = std::make_unique<TIndexFile>(otherTable_);
    other->SetInMemory(true);
    other->SetFileName(file_.FileName());
    other->SetPageSize(kPageSize);
    other->Open();
    other->ReadIndexHeader();
    other->ReadDescriptors();
    return other;
  }

  std::vector<std::uint8_t> Header() { return DiskBytes(file_, 0, kHeaderSize); }
  std::vector<std::uint8_t> DescriptorOnDisk(std::size_t slot) {
    return DiskBytes(file_, kDescriptorAreaOffset + slot * kDescriptorSize, kDescriptorSize);
  }

  // Writes beneath the cache and cipher; the file's held header changes only when it is read
  // again.
  void Patch(std::uint64_t position, std::vector<std::uint8_t> bytes) {
    file_.EnterIO();
    file_.SeekTo(TSeekOrigin::soBeginning, static_cast<std::int64_t>(position));
    file_.WriteBuffer(bytes);
    file_.LeaveIO();
  }
  void PatchU32(std::uint64_t position, std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    WriteLE<std::uint32_t>(bytes.data(), value);
    Patch(position, bytes);
  }
  void PatchI16(std::uint64_t position, std::int16_t value) {
    std::vector<std::uint8_t> bytes(2);
    WriteLE<std::int16_t>(bytes.data(), value);
    Patch(position, bytes);
  }

  TEngineServices engine_;
  TIndexTable table_{engine_};
  TIndexTable otherTable_{engine_};
  TIndexFile file_{table_};
  std::vector<TFieldDescriptor> fields_ = PeopleFields();
};

TEST_F(IndexFileTest, ANewFileHoldsTheHeaderAndTheDefaultPrimaryIndex) {
  // A new file has no pages: its size is exactly the data start.
  EXPECT_EQ(file_.GetSize(), static_cast<std::int64_t>(kDataStart));
  const std::vector<std::uint8_t> header = Header();
  EXPECT_EQ(ReadLE<std::uint32_t>(&header[0]), 1U);  // written once
  EXPECT_EQ(header[kHeaderVersion], 6);
  const TMd5Digest digest = engine_.EngineSignatureDigest();
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), header.begin() + kHeaderSignature));
  EXPECT_EQ(ReadLE<std::uint32_t>(&header[kHeaderFreeHead]), 0U);
  EXPECT_EQ(ReadLE<std::uint32_t>(&header[kHeaderNextPage]), 1U);
  EXPECT_EQ(header[kHeaderSecondaryCount], 0);
  // Roots and second roots, then the writer's header-changed flag (a new header is
  // marked for writing), then the reserved bytes.
  EXPECT_TRUE(std::all_of(header.begin() + kHeaderRoots, header.begin() + kHeaderChanged, [](std::uint8_t byte) { return byte == 0; }));
  EXPECT_EQ(header[kHeaderChanged], 1);
  EXPECT_TRUE(std::all_of(header.begin() + kHeaderChanged + 1, header.end(), [](std::uint8_t byte) { return byte == 0; }));

  std::vector<std::uint8_t> expected(kDescriptorSize);
  // The default primary index has a 5-byte key, is unique and has a single field.
  expected[kDescriptorKeySize] = 5;
  expected[kDescriptorUnique] = 1;
  expected[kDescriptorFieldCount] = 1;
  expected[kDescriptorFieldNumbers] = 0xFF;
  expected[kDescriptorFieldNumbers + 1] = 0xFF;
  EXPECT_EQ(DescriptorOnDisk(0), expected);
  // Slots 1..30 are all zero; slot 31 holds the default full-text descriptor.
  for (std::size_t slot = 1; slot < 31; ++slot) EXPECT_EQ(DescriptorOnDisk(slot), std::vector<std::uint8_t>(kDescriptorSize));
  EXPECT_EQ(DecodeIndexDescriptor(std::span<const std::uint8_t, kDescriptorSize>(DescriptorOnDisk(31))),
            DefaultTextIndexDescriptor());
  EXPECT_TRUE(file_.HeaderProblems(fields_).empty());
}

TEST_F(IndexFileTest, SecondaryIndexesAreStoredInCreationOrderAndReadBack) {
  // " ByName " is stored trimmed; the second field, Age, is descending.
  const TIndexDescriptor byName = Index(" ByName ", {{kName}, {kAge, true}});
  const TIndexDescriptor byPrice = Index("ByPrice", {{kPrice}}, true, TIndexCompression::icFull);
  EXPECT_EQ(file_.AddSecondaryIndex(byName, fields_), 1);
  EXPECT_EQ(file_.AddSecondaryIndex(byPrice, fields_), 2);
  Flush(file_);

  std::vector<std::uint8_t> expected(kDescriptorSize);
  expected[0] = 6;
  std::copy_n("ByName", 6, expected.begin() + 1);
  // Name 1 + 20 + 1 (zero-terminated text), Age 1 + 4, RecordID suffix 4.
  expected[kDescriptorKeySize] = 31;
  expected[kDescriptorDescending] = 1;
  expected[kDescriptorFieldCount] = 2;
  // The flag for the second field is at 131 + 1.
  expected[kDescriptorFieldDescending + 1] = 1;
  expected[kDescriptorFieldNumbers] = kName;
  // Field numbers take 2 bytes, so the second sits at 259 + 2.
  expected[kDescriptorFieldNumbers + 2] = kAge;
  EXPECT_EQ(DescriptorOnDisk(1), expected);
  const std::vector<std::uint8_t> second = DescriptorOnDisk(2);
  EXPECT_EQ(ReadLE<std::uint16_t>(&second[kDescriptorKeySize]), 9);  // BCD keys take 8 bytes
  EXPECT_EQ(second[kDescriptorUnique], 1);
  // icFull is stored as 3.
  EXPECT_EQ(second[kDescriptorCompression], 3);
  EXPECT_EQ(second[kDescriptorNoCase], 0);
  EXPECT_EQ(second[kDescriptorNoCounts], 0);
  EXPECT_EQ(Header()[kHeaderSecondaryCount], 2);

  const auto other = Reopen();
  EXPECT_EQ(other->SecondaryIndexCount(), 2);
  EXPECT_EQ(other->Descriptor(1).name, "ByName");
  EXPECT_EQ(other->Descriptor(2), file_.Descriptor(2));
  // Trailing blanks and case are ignored, and an empty name finds the primary index.
  EXPECT_EQ(other->FindIndex("byprice "), 2);
  EXPECT_EQ(other->FindIndex(""), 0);
  EXPECT_FALSE(other->FindIndex("Missing").has_value());
  EXPECT_NO_THROW(other->VerifyIndexHeader(fields_));
}

TEST_F(IndexFileTest, DroppingAnIndexMovesTheLaterOnesDown) {
  file_.AddSecondaryIndex(Index("A", {{kName}}), fields_);
  file_.AddSecondaryIndex(Index("B", {{kAge}}), fields_);
  file_.AddSecondaryIndex(Index("C", {{kPrice}}), fields_);
  // Removing A moves B and C down one slot and clears slot 3.
  file_.DeleteIndex(1, true);
  EXPECT_EQ(file_.SecondaryIndexCount(), 2);
  EXPECT_EQ(file_.Descriptor(1).name, "B");
  EXPECT_EQ(file_.Descriptor(2).name, "C");
  EXPECT_TRUE(file_.Descriptor(3).Empty());

  // The stored primary index keeps no name and stays unique, whatever the argument says.
  file_.SetPrimaryIndex(Index("ignored", {{kAge}}), fields_);
  EXPECT_EQ(file_.Descriptor(0).name, "");
  EXPECT_TRUE(file_.Descriptor(0).unique);
  file_.DeleteIndex(0, false);  // the tree only
  EXPECT_FALSE(IsDefaultPrimaryIndex(file_.Descriptor(0)));
  file_.DeleteIndex(0, true);
  EXPECT_TRUE(IsDefaultPrimaryIndex(file_.Descriptor(0)));
  // Slot 3 is past the count of 2, so it throws std::out_of_range rather than raising an engine
  // error.
  EXPECT_THROW(file_.DeleteIndex(3, true), std::out_of_range);
}

TEST_F(IndexFileTest, IndexDefinitionsAreChecked) {
  // 129 fields is one more than the field tables hold.
  std::vector<TIndexField> tooMany(129, TIndexField{.number = kAge});
  const struct {
    TIndexDescriptor descriptor;
    std::uint16_t code;
  } cases[] = {
      {Index("", {{kName}}), kErrMissingIndexName},
      {Index("   ", {{kName}}), kErrMissingIndexName},
      {Index("9Lives", {{kName}}), kErrInvalidIndexName},
      {Index(std::string(61, 'N'), {{kName}}), kErrInvalidIndexName},
      {Index("byname", {{kAge}}), kErrIndexExists},
      {Index("NoFields", {}), kErrIndexLimits},
      {Index("TooMany", tooMany), kErrIndexLimits},
      {Index("ByPhoto", {{kPhoto}}), kErrInvalidIndexField},
      {Index("ByNothing", {{42}}), kErrInvalidIndexField},
      // Code takes 402 key bytes, more than a third of a 1024-byte page.
      {Index("ByCode", {{kCode}}), kErrInvalidKeySize},
  };
  file_.AddSecondaryIndex(Index("ByName", {{kName}}), fields_);
  for (const auto& [descriptor, code] : cases) {
    EXPECT_EQ(EngineErrorOf([&] { file_.AddSecondaryIndex(descriptor, fields_); }), code) << descriptor.name;
  }
  // Slot 1 is taken already; I2..I30 fill the rest, so the 31st secondary index is over the limit.
  for (int i = 2; i <= 30; ++i) file_.AddSecondaryIndex(Index(std::string("I").append(std::to_string(i)), {{kAge}}), fields_);
  EXPECT_EQ(EngineErrorOf([&] { file_.AddSecondaryIndex(Index("I31", {{kAge}}), fields_); }), kErrIndexLimits);
  EXPECT_EQ(file_.SecondaryIndexCount(), 30);

  EXPECT_EQ(EngineErrorOf([&] { file_.SetPrimaryIndex(Index("", {{kPhoto}}), fields_); }), kErrInvalidIndexField);
  EXPECT_EQ(EngineErrorOf([&] { file_.SetPrimaryIndex(Index("", {{kCode}}), fields_); }), kErrInvalidKeySize);
  EXPECT_EQ(EngineErrorOf([&] { file_.SetPrimaryIndex(Index("", tooMany), fields_); }), kErrIndexLimits);
  file_.SetPrimaryIndex(Index("", {{kName}}), fields_);
  // Once a non-default primary index exists, another one is refused.
  EXPECT_EQ(EngineErrorOf([&] { file_.SetPrimaryIndex(Index("", {{kAge}}), fields_); }), kErrPrimaryIndexExists);
}

TEST_F(IndexFileTest, OpeningChecksVersionSignatureAndSecondaryCount) {
  const struct {
    std::function<void(IndexFileTest&)> damage;
    std::uint16_t code;
  } cases[] = {
      {[](IndexFileTest& test) { test.Patch(kHeaderVersion, {5}); }, kErrTableVersion},
      {[](IndexFileTest& test) { test.Patch(kHeaderVersion, {7}); }, kErrInvalidTableFile},
      {[](IndexFileTest& test) { test.Patch(kHeaderSignature, {0x12, 0x34}); }, kErrInvalidTableFile},
      {[](IndexFileTest& test) { test.Patch(kHeaderSecondaryCount, {31}); }, kErrHeaderCorrupt},
  };
  for (const auto& [damage, code] : cases) {
    CreateIndexFile(file_, kPageSize);
    damage(*this);
    EXPECT_EQ(EngineErrorOf([&] { Reopen(); }), code);
  }
  // Files written under the default signature open with any engine.
  CreateIndexFile(file_, kPageSize);
  // A file carrying this digest in place of the engine's must still open.
  const TMd5Digest defaultDigest = Md5("KWQZRX_SIG");
  Patch(kHeaderSignature, {defaultDigest.begin(), defaultDigest.end()});
  EXPECT_EQ(EngineErrorOf([&] { Reopen(); }), 0);
}

TEST_F(IndexFileTest, VerifyingRefusesEveryInconsistentHeader) {
  const std::size_t second = kDescriptorAreaOffset + kDescriptorSize;
  const std::size_t text = kDescriptorAreaOffset + 31 * kDescriptorSize;
  // Each damage targets one rule on a file with two secondary indexes: a free head past the pages,
  // roots or second roots of pages that do not exist, nextPage past the largest page number or 0,
  // bad or duplicate names, a named or non-unique primary index, bad field counts or numbers, a
  // wrong key size, an unknown compression, an oversized key, and a named full-text slot.
  const std::vector<std::function<void(IndexFileTest&)>> damages = {
      [](IndexFileTest& test) { test.PatchU32(kHeaderFreeHead, 3); },
      [](IndexFileTest& test) { test.PatchU32(kHeaderRoots + 4, 1); },
      [](IndexFileTest& test) { test.PatchU32(kHeaderSecondRoots, 2); },
      [](IndexFileTest& test) {
        test.PatchU32(kHeaderNextPage, 0x80000001);
        test.PatchU32(kHeaderRoots, 0x80000000);
      },
      [](IndexFileTest& test) { test.PatchU32(kHeaderNextPage, 0); },
      [&](IndexFileTest& test) { test.Patch(second, {61}); },
      [&](IndexFileTest& test) { test.Patch(second + 1, {'1'}); },
      [&](IndexFileTest& test) { test.Patch(second + kDescriptorSize, {6, 'b', 'y', 'N', 'A', 'M', 'E'}); },
      [](IndexFileTest& test) { test.Patch(kDescriptorAreaOffset, {1, 'P'}); },
      [](IndexFileTest& test) { test.Patch(kDescriptorAreaOffset + kDescriptorUnique, {0}); },
      [](IndexFileTest& test) { test.PatchI16(kDescriptorAreaOffset + kDescriptorFieldNumbers, 0); },
      [&](IndexFileTest& test) { test.Patch(second + kDescriptorFieldCount, {0}); },
      [&](IndexFileTest& test) { test.Patch(second + kDescriptorFieldCount, {129}); },
      [&](IndexFileTest& test) { test.PatchI16(second + kDescriptorFieldNumbers + 6, kAge); },
      [&](IndexFileTest& test) { test.PatchI16(second + kDescriptorFieldNumbers, 42); },
      [&](IndexFileTest& test) { test.PatchI16(second + kDescriptorFieldNumbers, kPhoto); },
      [&](IndexFileTest& test) { test.Patch(second + kDescriptorKeySize, {4}); },
      [&](IndexFileTest& test) { test.Patch(second + kDescriptorCompression, {4}); },
      [&](IndexFileTest& test) {
        test.PatchI16(second + kDescriptorFieldNumbers, kCode);
        test.Patch(second + kDescriptorKeySize, {0x96, 0x01});  // 406: Code + suffix
      },
      [&](IndexFileTest& test) { test.Patch(text, {4, 'T', 'e', 'x', 't'}); },
  };
  for (std::size_t i = 0; i < damages.size(); ++i) {
    // The file is rebuilt for every case, so each damage is checked alone.
    CreateIndexFile(file_, kPageSize);
    file_.AddSecondaryIndex(Index("ByName", {{kName}}), fields_);
    file_.AddSecondaryIndex(Index("ByAge", {{kAge}}), fields_);
    Flush(file_);
    damages[i](*this);
    const auto other = Reopen();
    EXPECT_EQ(EngineErrorOf([&] { other->VerifyIndexHeader(fields_); }), kErrHeaderCorrupt) << "damage " << i;
  }
}

TEST_F(IndexFileTest, EncryptedTablesEncipherHeaderDescriptorsAndPagesAsOneBufferEach) {
  // Both views share the cipher, so the second view can decipher what the first wrote.
  table_.cipher = TTableCipher("secret");
  otherTable_.cipher = table_.cipher;
  CreateIndexFile(file_, kPageSize);
  {
    const TPageHandle page = file_.AllocatePage(0);
    page->SetType(TPageType::ptRootLeaf);
    const std::vector<std::uint8_t> key = {1, 0x80, 0, 0, 7};
    // The entry goes after position 0 and points to 7; the page is released from pinning at the
    // end of the block.
    page->SetEntryPointer(page->InsertEntryAfter(0, key), 7);
  }
  Flush(file_);

  auto plainOf = [&](std::vector<std::uint8_t> bytes) {
    table_.cipher.DecipherBuffer(bytes);
    return bytes;
  };
  const std::vector<std::uint8_t> header = plainOf(Header());
  EXPECT_EQ(header[kHeaderVersion], 6);
  EXPECT_EQ(ReadLE<std::uint32_t>(&header[kHeaderNextPage]), 2U);
  const std::vector<std::uint8_t> area = plainOf(DiskBytes(file_, kDescriptorAreaOffset, 32 * kDescriptorSize));
  EXPECT_EQ(area[kDescriptorKeySize], 5);
  const std::vector<std::uint8_t> page = plainOf(index_test::PageOnDisk(file_, 1));
  // Page bytes: the type at 0, the count at 1, and the first entry from 13: the 5 key bytes, then
  // pointer 7 as 4 little-endian bytes.
  EXPECT_EQ(page[0], 3);
  EXPECT_EQ(ReadLE<std::uint16_t>(&page[1]), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 13, page.begin() + 22),
            (std::vector<std::uint8_t>{1, 0x80, 0, 0, 7, 7, 0, 0, 0}));
  // The raw version byte differs from 6, showing that the header was enciphered on disk.
  EXPECT_NE(Header()[kHeaderVersion], 6);

  const auto other = Reopen();
  // The root was never set, yet page 1 is still read by number.
  EXPECT_EQ(other->RootPage(0), 0U);
  EXPECT_EQ(other->GetPage(1, 0)->EntryPointer(1), 7U);
}

TEST_F(IndexFileTest, FreedPagesAreReusedBeforeTheFileGrowsUntilItIsFull) {
  std::vector<std::uint32_t> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(file_.AllocatePage(0).Get()->Number());
  EXPECT_EQ(pages, (std::vector<std::uint32_t>{1, 2, 3}));
  // With no free page, FirstFreePage returns nextPage.
  EXPECT_EQ(file_.FirstFreePage(), 4U);
  // Releasing 2 and then 1 leaves 1 at the head, linked to 2.
  for (const std::uint32_t page : {2U, 1U}) file_.ReleasePage(*file_.GetPage(page, 0));
  EXPECT_EQ(file_.Header().firstFreePage, 1U);
  EXPECT_EQ(file_.GetUnboundPage(1)->NextPage(), 2U);
  EXPECT_EQ(file_.GetUnboundPage(2)->NextPage(), 0U);
  EXPECT_EQ(file_.AllocatePage(0)->Number(), 1U);
  EXPECT_EQ(file_.AllocatePage(0)->Number(), 2U);
  EXPECT_EQ(file_.Header().firstFreePage, 0U);

  // The maximum allows 4 pages: page 4 can be appended, but page 5 is refused.
  table_.maxTableDataSize = kDataStart + 4 * kPageSize;
  EXPECT_EQ(file_.AllocatePage(0)->Number(), 4U);
  EXPECT_EQ(EngineErrorOf([&] { file_.AllocatePage(0); }), kErrTableFull);
  // A refused append leaves nextPage unchanged.
  EXPECT_EQ(file_.Header().nextPage, 5U);
}

TEST_F(IndexFileTest, EmptyingKeepsTheIndexesAndDropsThePages) {
  file_.AddSecondaryIndex(Index("ByName", {{kName}}), fields_);
  file_.AllocatePage(1);
  file_.SetRootPage(1, 1);
  Flush(file_);
  file_.EmptyIndexFile();
  Flush(file_);
  EXPECT_EQ(file_.GetSize(), static_cast<std::int64_t>(kDataStart));
  const auto other = Reopen();
  EXPECT_EQ(other->Header().nextPage, 1U);
  EXPECT_EQ(other->RootPage(1), 0U);
  EXPECT_EQ(other->SecondaryIndexCount(), 1);
  EXPECT_EQ(other->Descriptor(1).name, "ByName");
  // After emptying, page 1 lies past SlotCount 0, so this view refuses it as a corrupt buffer.
  EXPECT_EQ(EngineErrorOf([&] { file_.GetPage(1, 1); }), kErrIndexBuffersCorrupt);
}

// Pages no tree or free list reaches are one problem per run, however many pages a
// damaged header claims.
TEST_F(IndexFileTest, TheCheckerReportsUnreachedPagesAsRuns) {
  const TKeyLayout layout(fields_, KeyDefinitionOf(file_.Descriptor(kPrimaryIndexSlot)), 0, engine_.Errors(), "T");
  const TIndexCheckSubject subject{.comparisonOf = [&](std::uint8_t) { return KeyComparisonOf(layout); },
                                   .recordSlots = 0,
                                   .recordCount = std::nullopt};
  // A nextPage of 2 claims page 1, and nothing reaches that page.
  PatchU32(kHeaderNextPage, 2);
  file_.ReadIndexHeader();
  EXPECT_EQ(CheckIndexFile(file_, subject),
            std::vector<std::string>{"the file: page 1 belongs to no index and is not free"});
  // 1,000,001 claims pages 1 to 1,000,000; they are reported as one run.
  PatchU32(kHeaderNextPage, 1'000'001);
  file_.ReadIndexHeader();
  EXPECT_EQ(CheckIndexFile(file_, subject),
            std::vector<std::string>{"the file: pages 1 to 1000000 belong to no index and are not free"});
}

}  // namespace
}  // namespace kura
