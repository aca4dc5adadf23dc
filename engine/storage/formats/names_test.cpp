#include "engine/storage/formats/names.h"

#include <gtest/gtest.h>

namespace kura {
namespace {

TEST(NamesTest, AsciiLettersCompareWithoutCaseTrailBytesExactly) {
  EXPECT_TRUE(SameNameIgnoringCase("RecordID", "recordid"));
  EXPECT_TRUE(SameNameIgnoringCase("Quest_1", "QUEST_1"));
  EXPECT_FALSE(SameNameIgnoringCase("Quest", "Quests"));
  EXPECT_FALSE(SameNameIgnoringCase("Quest1", "Quest2"));
  // 0x83 0x61 (ャ) and 0x83 0x41 (ア): the trail bytes look like "a" and "A".
  EXPECT_FALSE(SameNameIgnoringCase("\x83\x61", "\x83\x41"));
  EXPECT_TRUE(SameNameIgnoringCase("\x83\x61x", "\x83\x61X"));
}

TEST(NamesTest, TrimBlanks) {
  EXPECT_EQ(TrimBlanks("  Name "), "Name");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("A B"), "A B");
}

}  // namespace
}  // namespace kura
