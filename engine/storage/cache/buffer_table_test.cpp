#include "engine/storage/cache/buffer_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/storage/cache/buffered_file_test_support.h"

namespace kura {
namespace {

using buffer_test::CreateDataFile;
using buffer_test::TFakeTable;

class BufferTableTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateDataFile(file_, 0); }

  std::unique_ptr<TBuffer> NewBuffer(std::uint32_t number) {
    auto buffer = std::make_unique<TRecord>(file_);
    buffer->Reset(number);
    return buffer;
  }

  // Every number of the range is found exactly when the model holds it.
  void ExpectSameAs(const std::set<std::uint32_t>& model, std::uint32_t highest) const {
    ASSERT_EQ(table_.Size(), model.size());
    for (std::uint32_t number = 1; number <= highest; ++number) {
      const TBuffer* found = table_.Find(number);
      ASSERT_EQ(found != nullptr, model.contains(number)) << number;
      if (found != nullptr) {
        ASSERT_EQ(found->Number(), number);
      }
    }
  }

  TEngineServices engine_;
  TFakeTable owner_{engine_};
  TDataFile file_{owner_};
  TBufferTable table_;
};

TEST_F(BufferTableTest, FindsWhatItHoldsThroughGrowthAndRemovals) {
  // A narrow range makes long probe runs that wrap around the end of the table, so
  // removals must move entries back across the wrap.
  constexpr std::uint32_t kHighest = 300;
  std::mt19937 random(7);
  std::set<std::uint32_t> model;
  for (int step = 0; step < 4000; ++step) {
    const std::uint32_t number = std::uniform_int_distribution<std::uint32_t>(1, kHighest)(random);
    if (model.contains(number)) {
      EXPECT_EQ(table_.Remove(number)->Number(), number);
      model.erase(number);
    } else {
      table_.Insert(NewBuffer(number));
      model.insert(number);
    }
    if (step % 97 == 0) ExpectSameAs(model, kHighest);
  }
  ExpectSameAs(model, kHighest);

  std::vector<std::uint32_t> taken;
  for (const auto& buffer : table_.TakeAll()) taken.push_back(buffer->Number());
  std::ranges::sort(taken);
  EXPECT_TRUE(std::ranges::equal(taken, model));
  ExpectSameAs({}, kHighest);
  // The emptied table takes buffers again.
  table_.Insert(NewBuffer(42));
  EXPECT_EQ(table_.Find(42)->Number(), 42u);
}

}  // namespace
}  // namespace kura
