/*
 * Checks that Insert refuses every range that shares a byte with a held one or reaches past the
 * largest offset, and that Remove frees only an exact held range.
 */
#include "engine/storage/files/locked_ranges.h"

#include <gtest/gtest.h>

#include <limits>

namespace kura {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct TRangeCase {
  std::int64_t start;
  std::int64_t length;
  bool accepted;
};

// Held: bytes 100-109 and byte 200.
TLockedRanges HeldRanges() {
  TLockedRanges ranges;
  EXPECT_TRUE(ranges.Insert(100, 10));
  EXPECT_TRUE(ranges.Insert(200, 1));
  return ranges;
}

TEST(LockedRangesTest, RefusesExactlyTheRangesThatShareAByte) {
  // For example, 110 + 90 ends at 199, just before the held byte 200, so it is accepted, while 110
  // + 91 ends on 200 and is refused; 201 + (kMax - 201) ends at kMax - 1, past every held byte.
  const TRangeCase cases[] = {
      {99, 1, true},     {99, 2, false},       {109, 1, false},     {105, 1, false},   {90, 200, false},
      {110, 90, true},   {110, 91, false},     {201, 1, true},      {0, 0, false},     {-1, 1, false},
      {kMax, 1, true},   {kMax, 2, false},     {kMax - 9, 10, true}, {0, kMax, false},  {201, kMax - 201, true},
  };
  for (const TRangeCase& c : cases) {
    // Each case gets a fresh set, so an accepted insert cannot affect the next case.
    TLockedRanges ranges = HeldRanges();
    EXPECT_EQ(ranges.Insert(c.start, c.length), c.accepted) << c.start << " + " << c.length;
  }
}

TEST(LockedRangesTest, UnlockRemovesOnlyTheExactRange) {
  TLockedRanges ranges = HeldRanges();
  EXPECT_FALSE(ranges.Remove(100, 5));
  EXPECT_FALSE(ranges.Remove(101, 9));
  // The partial and shifted removals above left bytes 100-109 held.
  EXPECT_FALSE(ranges.Insert(105, 1));
  EXPECT_TRUE(ranges.Remove(100, 10));
  EXPECT_FALSE(ranges.Remove(100, 10));
  EXPECT_TRUE(ranges.Insert(105, 1));
  EXPECT_TRUE(ranges.Remove(200, 1));
  EXPECT_TRUE(ranges.Remove(105, 1));
  EXPECT_TRUE(ranges.Empty());
}

}  // namespace
}  // namespace kura
