/*
 * Tests TOpenDatabaseList with a fake directory that appends its name to a shared vector when
 * destroyed, so each test sees which directories closed and in what order. The fixture's Open
 * counts the directories the opener actually makes, which tells a shared entry apart from a new
 * one.
 */
#include "engine/storage/tables/open_databases.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kura {
namespace {

// Records when it is closed.
class TFakeDirectory {
 public:
  TFakeDirectory(std::string name, std::vector<std::string>& closed) : name_(std::move(name)), closed_(closed) {}
  ~TFakeDirectory() { closed_.push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>& closed_;
};

class OpenDatabasesTest : public ::testing::Test {
 protected:
  // Opens `name` at `path`, counting the directories actually made.
  TFakeDirectory& Open(std::string_view name, std::string_view path = {}) {
    // The opener runs only when no open entry matches the name or path, so made_ counts new
    // directories only.
    return databases_.Open(name, path, [&] {
      ++made_;
      return std::make_unique<TFakeDirectory>(std::string(name), closed_);
    });
  }

  std::vector<std::string> closed_;
  int made_ = 0;
  // Declared last: destroyed before what its directories record into.
  TOpenDatabaseList<TFakeDirectory> databases_;
};

TEST_F(OpenDatabasesTest, NamesAreSharedWithoutRegardToCase) {
  TFakeDirectory& memory = Open("Memory");
  EXPECT_EQ(&Open("memory"), &memory);
  EXPECT_EQ(made_, 1);
  EXPECT_EQ(databases_.UseCount(&memory), 2u);
  EXPECT_EQ(databases_.Find("MEMORY"), &memory);
  EXPECT_EQ(databases_.UseCount(&memory), 2u);
  EXPECT_EQ(databases_.Find("Sales"), nullptr);
}

TEST_F(OpenDatabasesTest, PathsAreSharedExactlyAndEmptyKeysMatchNothing) {
  TFakeDirectory& data = Open("", "/srv/data");
  EXPECT_EQ(&Open("Sales", "/srv/data"), &data);
  // Paths compare exactly, so "/srv/Data" is not "/srv/data" and makes a new directory, as
  // "/srv/other" does: 3 made, 3 entries.
  EXPECT_NE(&Open("", "/srv/Data"), &data);
  EXPECT_NE(&Open("", "/srv/other"), &data);
  EXPECT_EQ(made_, 3);
  EXPECT_EQ(databases_.Count(), 3u);
}

TEST_F(OpenDatabasesTest, TheLastCloseClosesTheDatabase) {
  TFakeDirectory& sales = Open("Sales", "/srv/sales");
  Open("SALES");
  // Opening "SALES" raised the count to 2, so this Close only lowers it to 1 and destroys nothing.
  EXPECT_TRUE(databases_.Close(&sales));
  EXPECT_TRUE(closed_.empty());
  EXPECT_EQ(databases_.UseCount(&sales), 1u);
  EXPECT_TRUE(databases_.Close(&sales));
  EXPECT_EQ(closed_, std::vector<std::string>{"Sales"});
  EXPECT_EQ(databases_.Count(), 0u);
  EXPECT_FALSE(databases_.Close(&sales));
}

TEST_F(OpenDatabasesTest, AFailedOpenAddsNothing) {
  // The opener throws before anything is added, so the list stays empty and the later Open of
  // "Sales" makes a fresh directory.
  EXPECT_THROW(databases_.Open("Sales", "/srv/sales",
                               []() -> std::unique_ptr<TFakeDirectory> { throw std::runtime_error("cannot open"); }),
               std::runtime_error);
  EXPECT_EQ(databases_.Count(), 0u);
  Open("Sales");
  EXPECT_EQ(made_, 1);
}

TEST_F(OpenDatabasesTest, CloseAllClosesTheLastOpenedFirst) {
  Open("Memory");
  Open("Sales", "/srv/sales");
  // This shares the Sales entry and raises its count to 2; CloseAll ignores counts, so Sales still
  // closes once, in reverse order of first opening.
  Open("Sales");
  Open("Stock", "/srv/stock");
  databases_.CloseAll();
  EXPECT_EQ(closed_, (std::vector<std::string>{"Stock", "Sales", "Memory"}));
  EXPECT_EQ(databases_.Count(), 0u);
}

}  // namespace
}  // namespace kura
