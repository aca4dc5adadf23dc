#include "engine/storage/cache/buffer_directory.h"

#include <gtest/gtest.h>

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

  std::vector<std::uint32_t> Sorted() const {
    std::vector<std::uint32_t> numbers;
    for (const auto& buffer : directory_.Buffers()) numbers.push_back(buffer->Number());
    return numbers;
  }

  TEngineServices engine_;
  TFakeTable table_{engine_};
  TDataFile file_{table_};
  TBufferDirectory directory_;
};

TEST_F(BufferDirectoryTest, KeepsNumberOrderAndRecency) {
  EXPECT_EQ(Sorted(), (std::vector<std::uint32_t>{1, 2, 3, 5, 7, 9}));
  EXPECT_EQ(directory_.Head()->Number(), 2u);
  EXPECT_EQ(directory_.Tail()->Number(), 5u);
  // Found among the recent entries or by binary search, a buffer becomes the most recent.
  for (std::uint32_t number : {7u, 5u}) {
    EXPECT_EQ(directory_.Lookup(number)->Number(), number);
    EXPECT_EQ(directory_.Head()->Number(), number);
  }
  EXPECT_EQ(directory_.Tail()->Number(), 1u);
  EXPECT_EQ(directory_.Lookup(4), nullptr);
  EXPECT_EQ(directory_.Find(9)->Number(), 9u);
  EXPECT_EQ(directory_.Head()->Number(), 5u);
}

TEST_F(BufferDirectoryTest, VictimsAreCleanUnpinnedBuffersFromTheTail) {
  // Recency from the tail: 5, 1, 3, 9, 7, 2.
  directory_.Find(5)->MarkDirty();
  EXPECT_EQ(directory_.FindVictim()->Number(), 1u);
  directory_.Find(1)->MarkDirty();
  EXPECT_EQ(directory_.FindVictim()->Number(), 3u);
  directory_.EvictCleanDownTo(3);
  EXPECT_EQ(Sorted(), (std::vector<std::uint32_t>{1, 2, 5}));
  directory_.EvictCleanDownTo(0);
  EXPECT_EQ(Sorted(), (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(directory_.Remove(*directory_.Find(5))->Number(), 5u);
  EXPECT_EQ(directory_.Head()->Number(), 1u);
  EXPECT_EQ(directory_.Tail()->Number(), 1u);
  EXPECT_EQ(directory_.TakeAll().size(), 1u);
  EXPECT_EQ(directory_.Head(), nullptr);
}

}  // namespace
}  // namespace kura
