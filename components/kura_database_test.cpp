/*
 * Tests the database component. Each test makes its own directory the process's working directory
 * in SetUp and restores the previous one in TearDown. The tests check the normalising of names and
 * directories, the errors the setters raise, the temporary databases that datasets and the session
 * create by name, use counts with KeepConnection, a failed temporary connection, transaction state
 * errors, and datasets being closed on disconnect. directory_, engine_, CreatePeople and Point
 * come from the TComponentsTest base.
 */
#include "components/kura_database.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_session.h"
#include "components/kura_table.h"
#include "engine/common/kura_engine_error.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;

// A database named without a path opens the working directory: each test works in its own
// directory, so the lock file it leaves goes with it.
class KuraDatabaseTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    // The working directory belongs to the whole process, so the previous one is saved to be put
    // back.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_.Path());
  }
  // Restoring it here keeps a failed test from leaving later tests in a directory that will be
  // removed.
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST_F(KuraDatabaseTest, NamesAndDirectoriesFollowTheirRules) {
  TKuraDatabase database;
  EXPECT_EQ(database.SessionName(), "Default");
  // A new component database is not temporary and has an empty name, so connecting it raises.
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetConnected(true); }), "Database name is missing");
  // The backslash is already converted when the message is made.
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetDatabaseName("C:\\Data"); }), "Database name 'C:/Data' is not valid");
  database.SetDatabaseName("Sales");
  TKuraDatabase other;
  // The clash is found ignoring case; the holder of the name is not temporary, so nothing is
  // freed.
  EXPECT_EQ(DatabaseErrorOf([&] { other.SetDatabaseName("SALES"); }), "Database name 'SALES' already exists");
  const struct {
    std::string given;
    std::string stored;
  } directories[] = {{"a\\b\\", "a/b"}, {"/tmp//", "/tmp"}, {"/", "/"}, {"", ""}};
  for (const auto& directory : directories) {
    database.SetDirectoryName(directory.given);
    EXPECT_EQ(database.DirectoryName(), directory.stored) << directory.given;
  }
  database.SetDirectoryName(directory_.Path());
  database.SetConnected(true);
  // The opened directory reports its path with a trailing "/".
  EXPECT_EQ(database.Directory().DirectoryPath(), directory_.Path() + "/");
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetDirectoryName("/"); }),
            "Cannot perform this operation on an open database");
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetDatabaseName("Other"); }),
            "Cannot perform this operation on an open database");
  // The unknown session is reported before the open-database check.
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetSessionName("Nobody"); }), "Session name 'Nobody' is not valid");
}

TEST_F(KuraDatabaseTest, DatasetsGetTemporaryDatabasesByName) {
  CreatePeople();
  TKuraTable table;
  // A path as the name makes the table's temporary database use that path as its directory.
  Point(table);  // the database name is the directory's path
  table.Open();
  TKuraDatabase& temporary = table.Database();
  EXPECT_TRUE(temporary.Temporary());
  EXPECT_EQ(temporary.DirectoryName(), directory_.Path());
  // The open table holds the database through its cursor, which counts as one use.
  EXPECT_EQ(temporary.UseCount(), 1);
  table.Close();
  // The session keeps connections, so the database stays connected with no uses left.
  EXPECT_TRUE(temporary.Connected());  // KeepConnections
  EXPECT_EQ(temporary.UseCount(), 0);

  // A database component given the name of an unused temporary one replaces it.
  TKuraSession& session = engine_->DefaultSession();
  // This leaves an unused temporary "Sales" registered for the component below to replace.
  session.CloseDatabase(session.OpenDatabase("Sales"));
  ASSERT_NE(session.DatabaseNamed("Sales"), nullptr);
  TKuraDatabase named;
  named.SetDatabaseName("Sales");
  // The lookup ignores case and now finds the component instead of the freed temporary.
  EXPECT_EQ(session.DatabaseNamed("SALES"), &named);
  // The table's temporary database and the component remain; the freed one is gone.
  EXPECT_EQ(session.Databases().size(), 2u);
}

TEST_F(KuraDatabaseTest, ANameThatIsNoPathMeansTheWorkingDirectory) {
  TKuraSession& session = engine_->DefaultSession();
  TKuraDatabase& sales = session.OpenDatabase("Sales");
  EXPECT_TRUE(sales.Temporary());
  // A plain name gives an empty directory, and the directory it opens is the working directory.
  EXPECT_EQ(sales.DirectoryName(), "");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(sales.Directory().DirectoryPath(), std::string(cwd) + "/");
  // A second OpenDatabase, with a name differing only in case, returns the same object and adds a
  // use.
  EXPECT_EQ(&session.OpenDatabase("sales"), &sales);
  EXPECT_EQ(sales.UseCount(), 2);
  sales.SetKeepConnection(false);
  session.CloseDatabase(sales);
  EXPECT_TRUE(sales.Connected());
  // The test asserts that the database is unregistered once its last use ends after KeepConnection
  // was turned off.
  session.CloseDatabase(sales);  // the last use of a temporary database without KeepConnection frees it
  EXPECT_EQ(session.DatabaseNamed("Sales"), nullptr);
}

TEST_F(KuraDatabaseTest, AFailedTemporaryConnectionLeavesNothingBehind) {
  TKuraSession& session = engine_->DefaultSession();
  try {
    // The directory does not exist, so opening raises an engine error whose code the test checks.
    session.OpenDatabase(directory_.Path() + "/missing");
    FAIL();
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), 11010);
  }
  // The database that failed to connect does not stay registered with the session.
  EXPECT_TRUE(session.Databases().empty());
}

TEST_F(KuraDatabaseTest, TransactionsNeedAConnectionAndFollowEachOther) {
  TKuraDatabase database;
  database.SetDatabaseName("Work");
  database.SetDirectoryName(directory_.Path());
  // The transaction state is checked only after the connection.
  EXPECT_EQ(DatabaseErrorOf([&] { database.StartTransaction(); }),
            "Cannot perform this operation on a closed database");
  database.SetConnected(true);
  EXPECT_EQ(DatabaseErrorOf([&] { database.Commit(); }), "Database 'Work' has no active transaction");
  database.StartTransaction();
  EXPECT_TRUE(database.InTransaction());
  EXPECT_EQ(DatabaseErrorOf([&] { database.StartTransaction(); }), "Database 'Work' already has an active transaction");
  database.Rollback();
  EXPECT_FALSE(database.InTransaction());
  EXPECT_EQ(DatabaseErrorOf([&] { database.Rollback(); }), "Database 'Work' has no active transaction");
}

TEST_F(KuraDatabaseTest, DisconnectingClosesTheDatasets) {
  CreatePeople();
  TKuraDatabase database;
  database.SetDatabaseName("Work");
  database.SetDirectoryName(directory_.Path());
  TKuraTable table;
  // The table names the component's database, so it finds "Work" by name instead of making a
  // temporary one.
  table.SetDatabaseName("Work");
  table.SetTableName("People");
  table.Open();
  EXPECT_EQ(&table.Database(), &database);
  // Disconnecting closes the table and makes it drop its hold on the database.
  database.SetConnected(false);
  EXPECT_FALSE(table.Active());
  EXPECT_FALSE(table.HoldsDatabase());
  table.Open();
  // Deactivating the session also closes a dataset that is open again.
  engine_->DefaultSession().SetActive(false);
  EXPECT_FALSE(table.Active());
}

}  // namespace
}  // namespace kura
