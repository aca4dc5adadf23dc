/*
 * Checks TRecordsBitmap against a plain vector<bool> model. Seeded random models become bitmaps
 * through Include, and each query and set operation is compared with the same question asked of
 * the model. The sizes sit around word boundaries. Hand-built cases pin the edge rules: positions
 * outside 0..Size()+1, k below 1, growing after whole-set operations, and combining bitmaps of
 * different sizes.
 */
#include "engine/common/records_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace kura {
namespace {

// Membership of records 1..size, index 0 unused: the plain model the bitmap must agree with.
using Model = std::vector<bool>;

TRecordsBitmap FromModel(const Model& model) {
  // The model's slot 0 is unused, so a 6-element model becomes a bitmap of 5 records.
  TRecordsBitmap bitmap(static_cast<std::int32_t>(model.size()) - 1);
  for (std::size_t n = 1; n < model.size(); ++n) {
    if (model[n]) bitmap.Include(static_cast<std::int32_t>(n));
  }
  return bitmap;
}

Model RandomModel(std::int32_t size, std::mt19937& random) {
  Model model(size + 1, false);
  // Each record is present with probability 0.3. For size 0 no search can succeed, and small sizes
  // leave fewer than k records on a side, so the not-found path is exercised as well as the found
  // one.
  std::bernoulli_distribution member(0.3);
  for (std::int32_t n = 1; n <= size; ++n) model[n] = member(random);
  return model;
}

void ExpectMatches(const TRecordsBitmap& bitmap, const Model& model) {
  const auto size = static_cast<std::int32_t>(model.size()) - 1;
  ASSERT_EQ(bitmap.Size(), size);
  std::int32_t count = 0;
  // Numbers 0 and size + 1 are probed too: Test must answer false just outside the range rather
  // than throw. Summing the expected values checks CountSet, which would also see any stray bit
  // past the size.
  for (std::int32_t n = 0; n <= size + 1; ++n) {
    const bool expected = n >= 1 && n <= size && model[n];
    EXPECT_EQ(bitmap.Test(n), expected) << "record " << n;
    count += expected;
  }
  EXPECT_EQ(bitmap.CountSet(), count);
}

// Starts one step past `position` and counts present records down from k. Example: model {_, 0, 1,
// 1}, position 0, k 2, step 1 visits 1 (absent), 2 (k becomes 1) and 3 (k becomes 0), then returns
// 3. Leaving 1..size gives nullopt, the case where the bitmap must return false.
std::optional<std::int32_t> ModelFind(const Model& model, std::int32_t position, std::int32_t k, int step) {
  const auto size = static_cast<std::int32_t>(model.size()) - 1;
  for (std::int32_t n = position + step; n >= 1 && n <= size; n += step) {
    if (model[n] && --k == 0) return n;
  }
  return std::nullopt;
}

// Sizes around the word boundaries of both 32- and 64-bit words.
const std::int32_t Sizes[] = {0, 1, 31, 32, 33, 63, 64, 65, 100, 130};

TEST(RecordsBitmapTest, FindNextAndFindPriorAgreeWithAPlainScan) {
  std::mt19937 random(7);
  for (const std::int32_t size : Sizes) {
    const Model model = RandomModel(size, random);
    const TRecordsBitmap bitmap = FromModel(model);
    // Positions -1 and size + 2 lie just outside the documented range 0..Size()+1.
    for (std::int32_t position = -1; position <= size + 2; ++position) {
      for (std::int32_t k = 1; k <= 5; ++k) {
        for (const int step : {1, -1}) {
          // The model starts from the clamped position. With size 5, position -1 and step 1, the
          // scan starts at 0 and first visits record 1.
          const std::int32_t start = step > 0 ? std::max(position, 0) : std::min(position, size + 1);
          const std::optional<std::int32_t> expected = ModelFind(model, start, k, step);
          std::int32_t found = position;
          const bool ok = step > 0 ? bitmap.FindNext(found, k) : bitmap.FindPrior(found, k);
          SCOPED_TRACE(testing::Message() << "size " << size << " position " << position << " k " << k << " step " << step);
          ASSERT_EQ(ok, expected.has_value());
          // On failure `found` must still hold the unclamped position it was given.
          EXPECT_EQ(found, expected.value_or(position));
        }
      }
    }
  }
}

TEST(RecordsBitmapTest, FindsTheKthRecordAcrossWords) {
  TRecordsBitmap bitmap(200);
  for (const std::int32_t n : {3, 64, 65, 130, 200}) bitmap.Include(n);
  std::int32_t position = 0;
  // The records from 0 onward are 3, 64, 65 and 130, so the fourth is 130.
  ASSERT_TRUE(bitmap.FindNext(position, 4));
  EXPECT_EQ(position, 130);
  // Going back from 130 passes 65 and then 64, so the second is 64.
  ASSERT_TRUE(bitmap.FindPrior(position, 2));
  EXPECT_EQ(position, 64);
  // After 64 only 65, 130 and 200 remain, three records for k = 4, so the call fails and the
  // position stays 64.
  EXPECT_FALSE(bitmap.FindNext(position, 4));
  EXPECT_EQ(position, 64);
  EXPECT_THROW(bitmap.FindNext(position, 0), std::invalid_argument);
}

TEST(RecordsBitmapTest, SetAlgebraAgreesWithAPlainModel) {
  std::mt19937 random(11);
  for (const std::int32_t size : Sizes) {
    const Model a = RandomModel(size, random);
    const Model b = RandomModel(size, random);
    Model both(size + 1, false), either(size + 1, false), notA(size + 1, false);
    for (std::int32_t n = 1; n <= size; ++n) {
      both[n] = a[n] && b[n];
      either[n] = a[n] || b[n];
      notA[n] = !a[n];
    }
    SCOPED_TRACE(size);
    TRecordsBitmap bitmap = FromModel(a);
    bitmap.IntersectWith(FromModel(b));
    ExpectMatches(bitmap, both);
    bitmap = FromModel(a);
    bitmap.UniteWith(FromModel(b));
    ExpectMatches(bitmap, either);
    bitmap = FromModel(a);
    bitmap.Invert();
    ExpectMatches(bitmap, notA);
    bitmap.Assign(FromModel(b));
    ExpectMatches(bitmap, b);
  }
}

TEST(RecordsBitmapTest, WholeSetOperationsStayWithinTheSize) {
  TRecordsBitmap bitmap(70);
  // 70 records take two words, leaving 58 unused bits in the second. A count of 70 after Invert
  // shows those bits stayed clear.
  bitmap.Invert();
  EXPECT_EQ(bitmap.CountSet(), 70);
  bitmap.ClearAll();
  EXPECT_EQ(bitmap.CountSet(), 0);
  bitmap.SetAll();
  EXPECT_EQ(bitmap.CountSet(), 70);
  // Growing exposes no bit that the operations above might have set past record 70.
  bitmap.SetSize(192);
  EXPECT_EQ(bitmap.CountSet(), 70);
  EXPECT_FALSE(bitmap.Test(71));
  // Record 70 is the last one set, so nothing follows it even though the words now cover 192
  // records.
  std::int32_t position = 70;
  EXPECT_FALSE(bitmap.FindNext(position));
}

TEST(RecordsBitmapTest, SetSizeDropsRecordsAboveAndAddsAbsentOnes) {
  TRecordsBitmap bitmap(100);
  for (const std::int32_t n : {1, 40, 41, 99, 100}) bitmap.Include(n);
  // Only records 1 and 40 survive the shrink. Growing back must not revive 41, 99 or 100.
  bitmap.SetSize(40);
  EXPECT_EQ(bitmap.Size(), 40);
  EXPECT_EQ(bitmap.CountSet(), 2);
  bitmap.SetSize(100);
  EXPECT_EQ(bitmap.CountSet(), 2);
  for (const std::int32_t n : {41, 99, 100}) EXPECT_FALSE(bitmap.Test(n)) << n;
  EXPECT_THROW(bitmap.SetSize(-1), std::invalid_argument);
}

TEST(RecordsBitmapTest, RecordsOutsideTheSizeAreAbsentAndCannotBeChanged) {
  TRecordsBitmap bitmap(10);
  // SetAll fills only records 1..10, so 0 and 11 still test absent.
  bitmap.SetAll();
  EXPECT_FALSE(bitmap.Test(0));
  EXPECT_FALSE(bitmap.Test(11));
  EXPECT_THROW(bitmap.Include(0), std::out_of_range);
  EXPECT_THROW(bitmap.Include(11), std::out_of_range);
  EXPECT_THROW(bitmap.Exclude(11), std::out_of_range);
}

TEST(RecordsBitmapTest, CombinesWithBitmapsOfOtherSizesAsSets) {
  TRecordsBitmap small(40);
  TRecordsBitmap large(100);
  small.SetAll();
  large.SetAll();

  TRecordsBitmap bitmap = large;
  // The 100-record bitmap keeps only what the 40-record one holds, so record 41 goes.
  bitmap.IntersectWith(small);
  EXPECT_EQ(bitmap.CountSet(), 40);
  EXPECT_FALSE(bitmap.Test(41));

  bitmap = small;
  // Uniting with a larger set keeps size 40. Records 41..100 of `large` are not added, which the
  // growth to 100 below confirms.
  bitmap.UniteWith(large);
  EXPECT_EQ(bitmap.Size(), 40);
  EXPECT_EQ(bitmap.CountSet(), 40);
  bitmap.SetSize(100);
  EXPECT_EQ(bitmap.CountSet(), 40);
}

}  // namespace
}  // namespace kura
