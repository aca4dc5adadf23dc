/*
 * Tests the HR file functions on a file named kHRFileName inside a temporary directory. They cover
 * creating a missing file, reading the first line, replacing the contents, reporting failures and
 * parsing numbers.
 */
#include "app/hr_file.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/c_file.h"
#include "engine/storage/files/storage_test_support.h"

namespace questlist {
namespace {

class HRFileTest : public ::testing::Test {
 protected:
  // Writes the bytes exactly as given, so each test controls the line breaks itself.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Read() { return ReadFileBytes(path_); }

  kura::storage_test::TTempDirectory directory_;
  std::filesystem::path path_ = directory_.File(kHRFileName);
};

TEST_F(HRFileTest, AMissingFileIsCreatedEmptyOnlyWhenAsked) {
  EXPECT_EQ(ReadHRFile(path_, false), "");
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(ReadHRFile(path_, true), "");
  ASSERT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(HRFileTest, OnlyTheFirstLineIsReadWithoutItsLineBreak) {
  // The cases are a CR LF ending, a second line that is ignored, an empty first line, a file with
  // no line break, and an empty file.
  for (const auto& [bytes, line] : std::initializer_list<std::pair<std::string, std::string>>{
           {"42\r\n", "42"}, {"42\n7\r\n", "42"}, {"\r\n99\r\n", ""}, {"123", "123"}, {"", ""}}) {
    Write(bytes);
    EXPECT_EQ(ReadHRFile(path_, true), line) << bytes;
  }
}

TEST_F(HRFileTest, WritingReplacesTheFileWithTheTextAndCrLf) {
  Write("old text that is longer\r\nsecond line\r\n");
  WriteHRFile(path_, "25");
  EXPECT_EQ(Read(), "25\r\n");
  WriteHRFile(path_, "");
  EXPECT_EQ(Read(), "\r\n");
}

TEST_F(HRFileTest, FailuresNameTheFile) {
  // A directory where the file should be makes the read fail and the write fail, which is how the
  // failure messages are checked.
  std::filesystem::create_directory(path_);  // a folder where the file should be
  EXPECT_THROW(ReadHRFile(path_, true), EHRFileError);
  try {
    WriteHRFile(path_, "1");
    FAIL() << "a folder was written as the HR file";
  } catch (const EHRFileError& error) {
    EXPECT_NE(std::string(error.what()).find(path_.string()), std::string::npos) << error.what();
  }
}

// The cases are the int32 limits, one past the maximum, leading zeros, signs, leading blanks,
// trailing letters and hex.
TEST(HRValueTest, ReadsSigned32BitNumbersAndGivesZeroForAnythingElse) {
  for (const auto& [text, value] : std::initializer_list<std::pair<std::string_view, std::int32_t>>{
           {"40", 40}, {"007", 7}, {"-5", -5}, {"+12", 12}, {"2147483647", 2147483647},
           {"-2147483648", -2147483647 - 1}, {"2147483648", 0}, {"", 0}, {"4a", 0}, {" 4", 0},
           {"+-4", 0}, {"+", 0}, {"-", 0}, {"0x10", 0}}) {
    EXPECT_EQ(HRValue(text), value) << text;
  }
}

}  // namespace
}  // namespace questlist
