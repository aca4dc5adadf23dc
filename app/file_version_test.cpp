/*
 * Tests the version shortening on sample versions, on empty text and on the build's own version.
 */
#include "app/file_version.h"

#include <gtest/gtest.h>

namespace questlist {
namespace {

TEST(FileVersion, TakesOneByteOfEachVersionPart) {
  // Only bytes 0, 2, 4 and 6 appear, and the dots between them are dropped.
  EXPECT_EQ(FormatFileVersion("0.9.0.0"), "0.900");
  EXPECT_EQ(FormatFileVersion("1.2.3.4"), "1.234");
  EXPECT_EQ(FormatFileVersion(""), "");
}

TEST(FileVersion, FormatsTheProgramsOwnVersion) {
  EXPECT_EQ(FileVersionText(), "0.900");  // project(kura VERSION 0.9.0.0)
}

}  // namespace
}  // namespace questlist
