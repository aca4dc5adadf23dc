#include "engine/storage/cache/buffer_directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/storage/cache/buffered_file_test_support.h"

namespace kura {
namespace {

using buffer_test::CreateDataFile;
using buffer_test::TFakeTable;

class BufferDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFile(file_, 0);
    for (std::uint32_t number : {5u, 1u, 3u, 9u, 7u, 2u}) {
      auto buffer = std::make_unique<TRecord>(file_);
      buffer->Reset(number);
      directory_.Insert(std::move(buffer));
    }
  }

  // Finds a buffer and counts it as used now, as a cache hit does.
  TBuffer* Use(std::uint32_t number) {
    TBuffer* buffer = directory_.Find(number);
    if (buffer != nullptr) directory_.Touch(*buffer);
    return buffer;
  }

  // Takes the victims out one by one: the droppable buffers, least recently used first.
  std::vector<std::uint32_t> Victims() {
    std::vector<std::uint32_t> numbers;
    while (TBuffer* victim = directory_.FindVictim()) numbers.push_back(directory_.Remove(*victim)->Number());
    return numbers;
  }

  std::vector<std::uint32_t> Dirty() const {
    std::vector<std::uint32_t> numbers;
    for (const TBuffer* buffer : directory_.DirtyBuffers()) numbers.push_back(buffer->Number());
    return numbers;
  }

  // A slot image as the disk holds it, to make a buffer clean again.
  void LoadClean(std::uint32_t number) {
    std::vector<std::uint8_t> slot(file_.SlotSize());
    directory_.Find(number)->LoadFromDisk(slot);
  }

  TEngineServices engine_;
  TFakeTable table_{engine_};
  TDataFile file_{table_};
  TBufferDirectory directory_;
};

TEST_F(BufferDirectoryTest, FindsByNumberAndVictimsFollowTheLatestUse) {
  EXPECT_EQ(directory_.Size(), 6u);
  EXPECT_EQ(directory_.Find(9)->Number(), 9u);
  EXPECT_EQ(Use(4), nullptr);
  // Used, a buffer becomes the most recently used; Find alone leaves the order alone.
  EXPECT_EQ(Use(7)->Number(), 7u);
  EXPECT_EQ(Use(5)->Number(), 5u);
  directory_.Find(1);
  EXPECT_EQ(Victims(), (std::vector<std::uint32_t>{1, 3, 9, 2, 7, 5}));
  EXPECT_EQ(directory_.Size(), 0u);
}

TEST_F(BufferDirectoryTest, DirtyBuffersAreNoVictimsUntilCleanAgainAtTheirPlace) {
  // Latest use, oldest first: 5, 1, 3, 9, 7, 2.
  directory_.Find(9)->MarkDirty();
  directory_.Find(5)->MarkDirty();
  directory_.Find(1)->MarkDirty();
  EXPECT_EQ(directory_.FindVictim()->Number(), 3u);
  EXPECT_TRUE(directory_.AnyDirty());
  EXPECT_EQ(Dirty(), (std::vector<std::uint32_t>{1, 5, 9}));
  // Clean again, a buffer goes back by its latest use, not as the newest.
  LoadClean(5);
  LoadClean(9);
  EXPECT_EQ(Dirty(), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(Victims(), (std::vector<std::uint32_t>{5, 3, 9, 7, 2}));
  EXPECT_EQ(directory_.Size(), 1u);
}

TEST_F(BufferDirectoryTest, EvictionKeepsDirtyBuffersAndTakeAllEmptiesBothLists) {
  directory_.Find(5)->MarkDirty();
  directory_.Find(1)->MarkDirty();
  directory_.EvictCleanDownTo(3);
  EXPECT_EQ(directory_.Size(), 3u);
  EXPECT_EQ(directory_.Find(3), nullptr);
  EXPECT_NE(directory_.Find(2), nullptr);
  directory_.EvictCleanDownTo(0);
  EXPECT_EQ(directory_.Size(), 2u);
  EXPECT_EQ(directory_.Remove(*directory_.Find(5))->Number(), 5u);
  std::vector<std::unique_ptr<TBuffer>> taken = directory_.TakeAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_FALSE(directory_.AnyDirty());
  EXPECT_EQ(directory_.FindVictim(), nullptr);
  // A buffer no directory holds changes without touching one.
  taken.front()->SetContent(std::vector<std::uint8_t>{1});
  EXPECT_FALSE(directory_.AnyDirty());
}

}  // namespace
}  // namespace kura
