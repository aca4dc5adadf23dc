/*
 * Checks AdjustColumnWidths through one parameterized test over a table of cases, each named for
 * the rule it shows. PrintTo and the name generator make a failing case report that name.
 */
#include "components/grid_width_adjustment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kura {
namespace {

using ::testing::ElementsAreArray;

struct TWidthCase {
  const char* name;
  std::vector<int> widths;
  int gridLineWidth;
  int clientWidth;
  bool fitColumns;
  std::vector<int> expected;
};

// gtest finds this overload by argument-dependent lookup, so a failure prints the case's name
// rather than the struct's bytes.
void PrintTo(const TWidthCase& widthCase, std::ostream* out) { *out << widthCase.name; }

class AdjustColumnWidthsTest : public ::testing::TestWithParam<TWidthCase> {};

TEST_P(AdjustColumnWidthsTest, GivesTheExpectedWidths) {
  const TWidthCase& c = GetParam();
  EXPECT_THAT(AdjustColumnWidths(c.widths, c.gridLineWidth, c.clientWidth, c.fitColumns), ElementsAreArray(c.expected));
}

// Trace of ExcessEmptiesTheLastAndNarrowsThePrevious: the total is 12 + 301 + 101 = 414, which is
// 114 over 300. The last column's 100 is less than that, so it becomes 0 and the total drops to
// 314. The remaining 14 comes off 300, giving 286. In OddClientRoundsDown, 999 / 2 gives 499.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustColumnWidthsTest,
    ::testing::Values(
        // Without fitting: nothing wider than half the client, the line counted.
        TWidthCase{"WideColumnCappedAtHalf", {600}, 0, 1000, false, {500}},
        TWidthCase{"NarrowerThanHalfWithLineKept", {499}, 1, 1000, false, {499}},
        TWidthCase{"HalfWithoutLineKept", {500}, 0, 1000, false, {500}},
        TWidthCase{"OnlyTheWideOnesCapped", {11, 700, 120, 501}, 1, 1000, false, {11, 500, 120, 500}},
        TWidthCase{"OddClientRoundsDown", {600}, 0, 999, false, {499}},
        // With fitting: an excess is taken from the right, a shortfall given to the last.
        TWidthCase{"ExcessFromTheLastColumn", {11, 300, 400}, 1, 600, true, {11, 300, 286}},
        TWidthCase{"ExcessEmptiesTheLastAndNarrowsThePrevious", {11, 300, 100}, 1, 300, true, {11, 286, 0}},
        TWidthCase{"ExcessEmptiesSeveralColumns", {100, 50, 50}, 0, 80, true, {80, 0, 0}},
        TWidthCase{"ShortfallWidensTheLastColumn", {11, 100, 100}, 1, 500, true, {11, 100, 386}},
        TWidthCase{"ExactFitUnchanged", {100, 200}, 1, 302, true, {100, 200}},
        TWidthCase{"NoColumns", {}, 1, 500, true, {}}),
    [](const ::testing::TestParamInfo<TWidthCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kura
