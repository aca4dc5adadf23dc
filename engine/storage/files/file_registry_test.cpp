/*
 * Checks the registry's sharing rules. FileRegistryTest runs each test twice: once with disk names
 * in a temporary directory, and once with "Memory/" names. Its MakeFile leaves a file present with
 * no handles open. MemoryRegistryTest covers what only in-memory files do: they keep their
 * contents with no handles open, they ignore case, and they leave cp932 trail bytes alone. A seam
 * test plugs TFaultyFiles in through SetDiskFileMaker to fail chosen disk calls.
 */
#include "engine/storage/files/file_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/faulty_files.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using storage_test::TTempDirectory;

// These are negated engine codes, the form in which the registry returns refusals.
constexpr std::int32_t kDenied = -static_cast<std::int32_t>(kErrAccessDenied);
constexpr std::int32_t kNotFound = -static_cast<std::int32_t>(kErrTableNotFound);

constexpr TFileOpenFlags kShared{};
// Designated initialisers set one flag and leave the rest at their defaults.
constexpr TFileOpenFlags kExclusive{.exclusive = true};
constexpr TFileOpenFlags kTemporary{.temporary = true};

// The rules hold alike for the disk list and the in-memory list.
class FileRegistryTest : public ::testing::TestWithParam<bool> {
 protected:
  bool InMemory() const { return GetParam(); }
  // Disk names are files inside directory_, while in-memory names need no directory.
  std::string Name(const std::string& file) const { return InMemory() ? "Memory/" + file : directory_.File(file); }

  // Creates the file and closes it again, so that it exists without handles.
  void MakeFile(const std::string& name) {
    const TFileHandle created = registry_.CreateFile(name, InMemory(), kShared);
    ASSERT_GT(created.handle, 0);
    // CreateFile always holds the file exclusively, so it is closed again before tests open it.
    registry_.CloseFile(*created.file, created.handle, InMemory());
  }

  TTempDirectory directory_;
  TEngineErrors errors_;
  // errors_ is declared first so it is built before the registry that keeps a reference to it.
  TFileRegistry registry_{errors_};
};

TEST_P(FileRegistryTest, SharedOpenersGetTheirOwnHandlesOnOneFile) {
  const std::string name = Name("a.dat");
  MakeFile(name);
  const TFileHandle first = registry_.OpenFile(name, InMemory(), kShared);
  const TFileHandle second = registry_.OpenFile(name, InMemory(), kShared);
  ASSERT_GT(first.handle, 0);
  ASSERT_GT(second.handle, 0);
  // One object is shared with two distinct handles, hence OpenCount 2.
  EXPECT_EQ(first.file, second.file);
  EXPECT_NE(first.handle, second.handle);
  EXPECT_EQ(first.file->OpenCount(), 2);
  registry_.CloseFile(*second.file, second.handle, InMemory());
  registry_.CloseFile(*first.file, first.handle, InMemory());
}

TEST_P(FileRegistryTest, ExclusiveUseConflictsWithAnyOtherOpener) {
  struct TCase {
    TFileOpenFlags first;
    TFileOpenFlags second;
    bool secondOpens;
  };
  // Only two shared openers can coexist. Every case involving exclusive refuses the second opener.
  const TCase cases[] = {{kShared, kShared, true}, {kShared, kExclusive, false}, {kExclusive, kShared, false},
                         {kExclusive, kExclusive, false}};
  const std::string name = Name("b.dat");
  MakeFile(name);
  for (const TCase& c : cases) {
    const TFileHandle first = registry_.OpenFile(name, InMemory(), c.first);
    ASSERT_GT(first.handle, 0);
    const TFileHandle second = registry_.OpenFile(name, InMemory(), c.second);
    EXPECT_EQ(second.handle > 0, c.secondOpens);
    if (second.handle > 0) {
      registry_.CloseFile(*second.file, second.handle, InMemory());
    } else {
      EXPECT_EQ(second.handle, kDenied);
    }
    // Creating always wants the file to itself.
    EXPECT_EQ(registry_.CreateFile(name, InMemory(), kShared).handle, kDenied);
    // Closing the first handle leaves no handles, so the next case's flags take effect.
    registry_.CloseFile(*first.file, first.handle, InMemory());
  }
}

TEST_P(FileRegistryTest, RenameAndDeleteWaitUntilTheLastHandleCloses) {
  const std::string name = Name("c.dat");
  const std::string taken = Name("taken.dat");
  const std::string renamed = Name("renamed.dat");
  MakeFile(name);
  MakeFile(taken);
  const TFileHandle open = registry_.OpenFile(name, InMemory(), kShared);
  ASSERT_GT(open.handle, 0);
  EXPECT_EQ(registry_.RenameFile(name, renamed, InMemory()), kDenied);
  EXPECT_EQ(registry_.DeleteFile(name, InMemory()), kDenied);
  registry_.CloseFile(*open.file, open.handle, InMemory());

  // Even with no handles open, renaming onto an existing name is refused.
  EXPECT_EQ(registry_.RenameFile(name, taken, InMemory()), kDenied);
  EXPECT_EQ(registry_.RenameFile(name, renamed, InMemory()), 0);
  EXPECT_FALSE(registry_.FileExists(name, InMemory()));
  // The old name is now unknown and missing, so opening it reports kNotFound rather than kDenied.
  EXPECT_EQ(registry_.OpenFile(name, InMemory(), kShared).handle, kNotFound);
  const TFileHandle reopened = registry_.OpenFile(renamed, InMemory(), kShared);
  ASSERT_GT(reopened.handle, 0);
  // The shared object reports its new name.
  EXPECT_EQ(reopened.file->Name(), renamed);
  registry_.CloseFile(*reopened.file, reopened.handle, InMemory());

  EXPECT_EQ(registry_.DeleteFile(renamed, InMemory()), 0);
  EXPECT_FALSE(registry_.FileExists(renamed, InMemory()));
  // The second delete takes the path for an unlisted name, and both lists report it as kNotFound.
  EXPECT_EQ(registry_.DeleteFile(renamed, InMemory()), kNotFound);
}

TEST_P(FileRegistryTest, TemporaryFileIsDeletedAtItsLastClose) {
  const std::string name = Name("temp.dat");
  MakeFile(name);
  // MakeFile closed the file, so this opener's temporary flag replaces the stored flags.
  const TFileHandle created = registry_.OpenFile(name, InMemory(), kTemporary);
  ASSERT_GT(created.handle, 0);
  // Later openers share the first opener's temporary flag.
  const TFileHandle second = registry_.OpenFile(name, InMemory(), kShared);
  ASSERT_GT(second.handle, 0);
  registry_.CloseFile(*created.file, created.handle, InMemory());
  // One handle is still open, so the file survives.
  EXPECT_TRUE(registry_.FileExists(name, InMemory()));
  registry_.CloseFile(*second.file, second.handle, InMemory());
  EXPECT_FALSE(registry_.FileExists(name, InMemory()));
  // For a disk name this also confirms that the file is gone from disk.
  EXPECT_FALSE(std::filesystem::exists(name));
}

// The name generator suffixes each test with Disk or Memory.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, FileRegistryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "Disk"; });

class MemoryRegistryTest : public ::testing::Test {
 protected:
  TEngineErrors errors_;
  TFileRegistry registry_{errors_};
};

TEST_F(MemoryRegistryTest, FileKeepsItsContentsWithoutHandlesUntilDeleted) {
  const TFileHandle created = registry_.CreateFile("Memory/Quest.dat", true, kShared);
  ASSERT_GT(created.handle, 0);
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // After the last close the in-memory file still holds these 3 bytes.
  EXPECT_EQ(created.file->Write(created.handle, bytes), 3);
  registry_.CloseFile(*created.file, created.handle, true);

  EXPECT_EQ(registry_.MemoryFileNames(), std::vector<std::string>{"Memory/Quest.dat"});
  // Names of the in-memory database ignore case, as table names do.
  const TFileHandle reopened = registry_.OpenFile("memory\\QUEST.dat", true, kShared);
  ASSERT_GT(reopened.handle, 0);
  EXPECT_EQ(reopened.file, created.file);
  std::vector<std::uint8_t> read(3);
  EXPECT_EQ(reopened.file->Read(reopened.handle, read), 3);
  EXPECT_EQ(read, bytes);
  registry_.CloseFile(*reopened.file, reopened.handle, true);

  EXPECT_EQ(registry_.DeleteFile("Memory/Quest.dat", true), 0);
  EXPECT_TRUE(registry_.MemoryFileNames().empty());
  // Once deleted, the in-memory name reports kNotFound.
  EXPECT_EQ(registry_.OpenFile("Memory/Quest.dat", true, kShared).handle, kNotFound);
}

// The disk file maker is the seam through which tests make writes, flushes, truncations and
// renames fail like a failing disk.
TEST(FileRegistrySeamTest, DiskFilesComeFromTheMakerAndFailTheChosenCall) {
  TTempDirectory directory;
  TEngineErrors errors;
  TFileRegistry registry(errors);
  storage_test::TFaultyFiles faults;
  registry.SetDiskFileMaker(faults.Maker());
  using storage_test::TFaultyFiles;
  using storage_test::TFileCall;
  // Writes and truncations share one count, and the second of them fails with ENOSPC.
  faults.Arm(TFaultyFiles::Bit(TFileCall::fcWrite) | TFaultyFiles::Bit(TFileCall::fcTruncate), 2, ENOSPC);
  const TFileHandle file = registry.CreateFile(directory.File("a.dat"), false, kShared);
  ASSERT_GT(file.handle, 0);
  const std::uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(file.file->Write(file.handle, bytes), 3);
  EXPECT_FALSE(faults.Failed());
  // The second counted call fails, and Write reports -1.
  EXPECT_EQ(file.file->Write(file.handle, bytes), -1);
  EXPECT_TRUE(faults.Failed());
  // Calls after the failing one succeed, and all three writes were counted.
  EXPECT_EQ(file.file->Write(file.handle, bytes), 3);
  EXPECT_EQ(faults.Counted(), 3U);
  // Re-arming resets the count, so the first flush fails, and its result is the negated engine
  // code for EIO.
  faults.Arm(TFaultyFiles::Bit(TFileCall::fcFlush), 1, EIO);
  EXPECT_EQ(file.file->FlushToDisk(), -static_cast<std::int32_t>(EngineCodeOfErrno(EIO)));
  registry.CloseFile(*file.file, file.handle, false);
  // Files the registry does not hold open are renamed through the maker as well.
  faults.Arm(TFaultyFiles::Bit(TFileCall::fcRename), 1, EIO);
  // The first rename fails through the maker's throwaway file. The retry at count 2 succeeds.
  EXPECT_LT(registry.RenameFile(directory.File("a.dat"), directory.File("b.dat"), false), 0);
  EXPECT_EQ(registry.RenameFile(directory.File("a.dat"), directory.File("b.dat"), false), 0);
  // Disarming stops the counting before cleanup, so the delete runs unhindered.
  faults.Disarm();
  EXPECT_EQ(registry.DeleteFile(directory.File("b.dat"), false), 0);
}

TEST_F(MemoryRegistryTest, DoubleByteCharactersAreNotCaseFolded) {
  // "ア" (0x83 0x41) and "ヂ" (0x83 0x61) differ only in a trail byte that looks like a letter.
  const TFileHandle created = registry_.CreateFile("\x83\x41.dat", true, kShared);
  ASSERT_GT(created.handle, 0);
  registry_.CloseFile(*created.file, created.handle, true);
  EXPECT_TRUE(registry_.FileExists("\x83\x41.dat", true));
  // The trail bytes are kept as they are, so the two names are distinct keys.
  EXPECT_FALSE(registry_.FileExists("\x83\x61.dat", true));
}

}  // namespace
}  // namespace kura
