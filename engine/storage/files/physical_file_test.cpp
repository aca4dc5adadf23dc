#include "engine/storage/files/physical_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using storage_test::SampleBytes;
using storage_test::TFileServices;
using storage_test::THelperProcess;
using storage_test::TTempDirectory;

// Lock offsets as the engine uses them: below both lock bases, far beyond any file end.
constexpr std::int64_t kSmallBase = 4294967295;
constexpr std::int64_t kLargeBase = 9223372036854775807;

std::string LockCommand(const char* verb, std::int64_t offset, std::int64_t length) {
  return std::string(verb) + " " + std::to_string(offset) + " " + std::to_string(length);
}

// The open-file-description locks the system holds on a file (from /proc/locks).
int SystemLocksOn(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  int count = 0;
  for (std::string line; std::getline(locks, line);) {
    if (line.find("OFDLCK") != std::string::npos && line.find(inode) != std::string::npos) ++count;
  }
  return count;
}

class PhysicalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = directory_.File("t.dat");
    auto creator = services_.View(path_);
    creator->Create();
    creator->WriteBuffer(SampleBytes(100));
  }

  std::unique_ptr<TEngineFile> OpenView(bool exclusive = false) {
    auto view = services_.View(path_);
    view->SetExclusive(exclusive);
    view->Open();
    return view;
  }

  TTempDirectory directory_;
  TFileServices services_;
  std::string path_;
};

TEST_F(PhysicalFileTest, AnExclusiveWritersRangeLocksStayInsideTheProcess) {
  const std::int64_t record = kSmallBase - 7;
  auto shared = OpenView();
  EXPECT_EQ(SystemLocksOn(path_), 1);  // the share-mode byte
  EXPECT_TRUE(shared->LockRange(true, 1, record));
  EXPECT_EQ(SystemLocksOn(path_), 2);
  shared.reset();

  // No other open file description can exist, so the process's own table decides alone.
  auto exclusive = OpenView(true);
  EXPECT_TRUE(exclusive->LockRange(true, 1, record));
  EXPECT_FALSE(exclusive->LockRange(true, 2, record - 1));
  EXPECT_EQ(SystemLocksOn(path_), 1);
  EXPECT_TRUE(exclusive->UnlockRange(true, 1, record));
  EXPECT_FALSE(exclusive->UnlockRange(true, 1, record));
}

TEST_F(PhysicalFileTest, SessionsOfOneProcessRefuseEachOthersBytes) {
  auto first = OpenView();
  auto second = OpenView();
  for (const std::int64_t base : {kSmallBase, kLargeBase}) {
    const std::int64_t record = base - 7;
    const std::int64_t region = base - 65535;
    EXPECT_TRUE(first->LockRange(true, 1, record));
    EXPECT_FALSE(second->LockRange(true, 1, record));
    // The same session is refused an overlapping range too, but not distinct ones.
    EXPECT_FALSE(first->LockRange(true, 65535, region));
    EXPECT_TRUE(first->LockRange(true, 1, record - 1));
    EXPECT_TRUE(second->LockRange(true, 1, record + 1));
    // Unlocking releases exactly the range locked.
    EXPECT_FALSE(first->UnlockRange(true, 2, record - 1));
    EXPECT_TRUE(first->UnlockRange(true, 1, record));
    EXPECT_FALSE(first->UnlockRange(true, 1, record));
    EXPECT_TRUE(second->LockRange(true, 1, record));
    EXPECT_FALSE(second->LockRange(true, 1, record - 1));
    EXPECT_TRUE(first->UnlockRange(true, 1, record - 1));
    EXPECT_TRUE(second->UnlockRange(true, 1, record));
    EXPECT_TRUE(second->UnlockRange(true, 1, record + 1));
    EXPECT_TRUE(second->LockRange(true, 65535, region));
    EXPECT_TRUE(second->UnlockRange(true, 65535, region));
  }
  // The share-mode byte is never a byte-range lock, and with locking off nothing is locked.
  EXPECT_FALSE(first->LockRange(true, 2, TBaseFile::kShareModeByte - 1));
  EXPECT_TRUE(first->LockRange(false, 1, 500));
  EXPECT_TRUE(second->LockRange(true, 1, 500));
}

TEST_F(PhysicalFileTest, ProcessesRefuseEachOthersBytes) {
  auto view = OpenView();
  THelperProcess helper{KURA_TEST_HELPER};
  ASSERT_EQ(helper.Ask("open shared " + path_), "ok 0 0");
  for (const std::int64_t offset : {std::int64_t{10}, kSmallBase - 1, kLargeBase - 1}) {
    EXPECT_EQ(helper.Ask(LockCommand("lock", offset, 1)), "ok");
    EXPECT_FALSE(view->LockRange(true, 1, offset));
    EXPECT_FALSE(view->LockRange(true, 100, offset - 50));
    EXPECT_TRUE(view->LockRange(true, 1, offset - 1));
    EXPECT_EQ(helper.Ask(LockCommand("lock", offset - 1, 2)), "refused");
    EXPECT_EQ(helper.Ask(LockCommand("unlock", offset, 1)), "ok");
    EXPECT_TRUE(view->LockRange(true, 1, offset));
    EXPECT_EQ(helper.Ask(LockCommand("lock", offset, 1)), "refused");
    EXPECT_TRUE(view->UnlockRange(true, 1, offset));
    EXPECT_TRUE(view->UnlockRange(true, 1, offset - 1));
  }
  // A process that ends releases its locks.
  EXPECT_EQ(helper.Ask(LockCommand("lock", 20, 5)), "ok");
  EXPECT_EQ(helper.Ask("close"), "ok");
  EXPECT_TRUE(view->LockRange(true, 5, 20));
}

TEST_F(PhysicalFileTest, ExclusiveOpenConflictsWithOpenersInOtherProcesses) {
  struct TCase {
    const char* helperMode;
    bool exclusiveHere;
    bool opensHere;
  };
  const TCase cases[] = {{"shared", false, true}, {"shared", true, false}, {"exclusive", false, false},
                         {"exclusive", true, false}};
  for (const TCase& c : cases) {
    THelperProcess helper{KURA_TEST_HELPER};
    ASSERT_EQ(helper.Ask(std::string("open ") + c.helperMode + " " + path_), "ok 0 0");
    auto view = services_.View(path_);
    view->SetExclusive(c.exclusiveHere);
    EXPECT_EQ(EngineCodeOf([&] { view->Open(); }), c.opensHere ? 0 : kErrAccessDenied) << c.helperMode;
  }
  // The other direction, and creating, which must not cut a file another process uses.
  auto exclusive = OpenView(true);
  THelperProcess helper{KURA_TEST_HELPER};
  EXPECT_EQ(helper.Ask("open shared " + path_), "error 11013");
  exclusive->Close();
  ASSERT_EQ(helper.Ask("open shared " + path_), "ok 0 0");
  auto creator = services_.View(path_);
  EXPECT_EQ(EngineCodeOf([&] { creator->Create(); }), kErrAccessDenied);
  EXPECT_EQ(std::filesystem::file_size(path_), 100u);
}

TEST_F(PhysicalFileTest, SeparateFileObjectsOfOneProcessBehaveLikeProcesses) {
  // Two registries stand for two file objects on one file (e.g. reached by different paths).
  TFileServices other;
  auto mine = OpenView();
  auto theirs = other.View(path_);
  theirs->SetExclusive(true);
  EXPECT_EQ(EngineCodeOf([&] { theirs->Open(); }), kErrAccessDenied);
  theirs->SetExclusive(false);
  theirs->Open();
  EXPECT_TRUE(mine->LockRange(true, 1, kSmallBase - 1));
  EXPECT_FALSE(theirs->LockRange(true, 1, kSmallBase - 1));
}

TEST_F(PhysicalFileTest, FileWithoutWritePermissionOpensReadOnly) {
  // Root may write any file, so the check runs in a helper that gives up root first; the
  // files then need to be reachable for an ordinary user.
  const bool root = ::geteuid() == 0;
  TTempDirectory directory(root ? "/tmp" : "");
  ASSERT_EQ(::chmod(directory.Path().c_str(), 0755), 0);
  const std::string path = directory.File("readonly.dat");
  std::ofstream(path) << "contents";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

  THelperProcess helper{KURA_TEST_HELPER};
  ASSERT_EQ(helper.Ask("drop-root"), "ok");
  EXPECT_EQ(helper.Ask("open shared " + path), "ok 1 1");
  // Locks of a read-only descriptor still conflict with a writer's locks.
  EXPECT_EQ(helper.Ask(LockCommand("lock", 100, 1)), "ok");
  auto writer = services_.View(path);
  if (root) {
    writer->Open();
    EXPECT_FALSE(writer->ReadOnly());
    EXPECT_FALSE(writer->LockRange(true, 1, 100));
    EXPECT_TRUE(writer->LockRange(true, 1, 101));
    EXPECT_EQ(helper.Ask(LockCommand("lock", 101, 1)), "refused");
  } else {
    writer->Open();
    EXPECT_TRUE(writer->ReadOnly());
    EXPECT_TRUE(writer->ReadOnlyAttribute());
    EXPECT_EQ(EngineCodeOf([&] { writer->WriteBuffer(SampleBytes(1)); }), kErrAccessDenied);
  }
}

TEST_F(PhysicalFileTest, MissingFileAndDirectoriesDoNotOpen) {
  EXPECT_EQ(EngineCodeOf([&] { services_.View(directory_.File("missing.dat"))->Open(); }), kErrTableNotFound);
  EXPECT_EQ(EngineCodeOf([&] { services_.View(directory_.Path())->Open(); }), kErrAccessDenied);
}

}  // namespace
}  // namespace kura
