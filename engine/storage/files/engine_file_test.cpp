/*
 * Tests the engine file views that TFileServices hands out. Each test gets a fresh services_ and
 * opens one or more views on a name. The tests check that errors carry the file's name, that a
 * read-only view sits beside a writer, that size queries and renames keep the view consistent, and
 * that the reentrant I/O lock holds other threads out. A last suite checks the path helpers.
 */
#include "engine/storage/files/engine_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/file_paths.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using storage_test::ReadAll;
using storage_test::SampleBytes;
using storage_test::TFileServices;

class EngineFileTest : public ::testing::Test {
 protected:
  TFileServices services_;
};

TEST_F(EngineFileTest, ErrorsNameTheFile) {
  // The name is given with a backslash, but the context table in the error comes back with a
  // slash.
  auto missing = services_.View("Memory\\Missing.dat", true);
  try {
    missing->Open();
    FAIL() << "opened a missing file";
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), kErrTableNotFound);
    EXPECT_EQ(error.ContextTable(), "Memory/Missing.dat");
  }
  auto file = services_.View("Memory/t.dat", true);
  file->Create();
  file->WriteBuffer(SampleBytes(10));
  file->SeekTo(TSeekOrigin::soBeginning, 4);
  std::vector<std::uint8_t> buffer(10);
  // Ten bytes were written and the position is 4, so only 6 remain. A plain read that must fill
  // the 10-byte buffer fails with kErrReadError.
  EXPECT_EQ(EngineCodeOf([&] { file->ReadBuffer(buffer); }), kErrReadError);
  file->SeekTo(TSeekOrigin::soBeginning, 4);
  // With the second argument true, the same short read succeeds and returns the 6 bytes it got.
  EXPECT_EQ(file->ReadBuffer(buffer, true), 6);
  file->Close();
  // After Close the view has no handle, so reads fail with kErrInvalidFileHandle and range locks
  // return false.
  EXPECT_EQ(EngineCodeOf([&] { file->ReadBuffer(buffer); }), kErrInvalidFileHandle);
  EXPECT_FALSE(file->LockRange(true, 1, 1));
}

TEST_F(EngineFileTest, ReadOnlyViewRefusesWritesWhileOthersWrite) {
  auto writer = services_.View("Memory/t.dat", true);
  writer->Create();
  writer->Close();
  // The writer is closed and reopened after Create so that a second view can open the same name
  // beside it.
  writer->Open();
  auto reader = services_.View("Memory/t.dat", true);
  reader->SetReadOnly(true);
  reader->Open();
  EXPECT_TRUE(reader->ReadOnly());
  EXPECT_FALSE(writer->ReadOnly());
  // The read-only view refuses to write with kErrAccessDenied. The writer's write still goes
  // through, and the reader then sees those 3 bytes.
  EXPECT_EQ(EngineCodeOf([&] { reader->WriteBuffer(SampleBytes(3)); }), kErrAccessDenied);
  writer->WriteBuffer(SampleBytes(3));
  EXPECT_EQ(ReadAll(*reader), SampleBytes(3));
}

TEST_F(EngineFileTest, SizeKeepsThePositionAndRenameTakesTheNewName) {
  auto file = services_.View("Memory/a.dat", true);
  file->Create();
  file->WriteBuffer(SampleBytes(50));
  file->SeekTo(TSeekOrigin::soBeginning, 20);
  // GetSize reports 50 without moving the position, which the zero seek from the current position
  // still reads as 20.
  EXPECT_EQ(file->GetSize(), 50);
  EXPECT_EQ(file->SeekTo(TSeekOrigin::soCurrent, 0), 20);
  file->Close();
  // Renaming a closed view stores the new name with "/" separators, and the old name no longer
  // exists.
  file->Rename("Memory\\b.dat");
  EXPECT_EQ(file->FileName(), "Memory/b.dat");
  EXPECT_TRUE(file->Exists());
  EXPECT_FALSE(services_.View("Memory/a.dat", true)->Exists());
  file->Delete();
  EXPECT_FALSE(file->Exists());
}

TEST_F(EngineFileTest, IOLockIsReentrantAndKeepsOtherThreadsOut) {
  auto mine = services_.View("Memory/t.dat", true);
  mine->Create();
  mine->WriteBuffer(SampleBytes(8));
  auto other = services_.View("Memory/t.dat", true);
  mine->Close();
  mine->Open();
  other->Open();
  mine->EnterIO();
  // Entered twice, so the lock is held until two LeaveIO calls are made.
  mine->EnterIO();
  mine->SeekTo(TSeekOrigin::soBeginning, 0);
  std::vector<std::uint8_t> bytes(8);
  mine->ReadBuffer(bytes);
  std::atomic<bool> otherRead = false;
  // The test expects the other view's ReadBuffer to wait on the I/O lock that this thread holds.
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(8);
    other->ReadBuffer(buffer);
    otherRead = true;
  });
  mine->LeaveIO();
  // Still held once: the other thread cannot have read yet.
  EXPECT_FALSE(otherRead);
  mine->LeaveIO();
  // Only after the second LeaveIO can the reader finish, so the join comes after it.
  reader.join();
  EXPECT_TRUE(otherRead);
}

TEST(FilePathsTest, BackslashesBecomeSlashesOutsideDoubleByteCharacters) {
  EXPECT_EQ(ToEnginePath("C:\\data\\Quest"), "C:/data/Quest");
  // "ソ" is 0x83 0x5C in cp932; its trail byte is not a separator.
  EXPECT_EQ(ToEnginePath("dir\\\x83\x5C\\t"), "dir/\x83\x5C/t");
  // The result ends in "/" whatever TMPDIR holds, so a file name can be appended directly.
  EXPECT_EQ(TemporaryDirectory().back(), '/');
}

}  // namespace
}  // namespace kura
