/*
 * Tests whole-table operations through TDataCursor on the fixture's People table. Emptying needs
 * an exclusive, writable cursor, and the next insert starts over at slot 1. Creating, renaming and
 * deleting need a closed cursor. Engine failures are checked by their engine code, and creating
 * through an open cursor is checked as std::logic_error.
 */
#include <gtest/gtest.h>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/cursor_test_fixture.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura::cursor_test {
namespace {

using storage_test::EngineCodeOf;

class CursorTablesTest : public CursorTest {};

TEST_F(CursorTablesTest, EmptyingNeedsTheTableExclusivelyAndWritable) {
  Fill(SamplePeople(30));
  // A default (shared) mode fails on exclusivity and the exclusive read-only mode fails on access;
  // either way all 30 records stay.
  for (const TCursorOpenMode mode : {TCursorOpenMode{}, TCursorOpenMode{.exclusive = true, .readOnly = true}}) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kPeople, mode);
    EXPECT_EQ(EngineCodeOf([&] { cursor.EmptyTable(); }), mode.exclusive ? kErrAccessDenied : kErrExclusiveRequired);
    EXPECT_EQ(cursor.RecordCount(), 30);
  }
  TDataCursor cursor(database_);
  cursor.OpenCursor(kPeople, {.exclusive = true});
  cursor.EmptyTable();
  EXPECT_TRUE(cursor.Bof() && cursor.Eof());
  EXPECT_EQ(cursor.RecordCount(), 0);
  // The table starts again: the next record is RecordID 1 in slot 1.
  cursor.CloseCursor();
  EXPECT_EQ(Fill(SamplePeople(1)).front().slot, 1u);
  TDataCursor reader(database_);
  // "" opens the primary index, so the walk sees only the one record inserted after emptying.
  OpenIn(reader, "");
  EXPECT_EQ(Walk(reader, true).size(), 1u);
}

TEST_F(CursorTablesTest, TablesAreCreatedDeletedAndRenamedThroughAClosedCursor) {
  TDataCursor cursor(database_);
  cursor.CreateTable("Others", PeopleDefinition());
  // Table names collide regardless of letter case, so "others" is refused once "Others" exists.
  EXPECT_EQ(EngineCodeOf([&] { cursor.CreateTable("others", PeopleDefinition()); }), kErrTableExists);
  cursor.RenameTable("Others", "Renamed");
  EXPECT_FALSE(database_.TableExists("Others"));
  EXPECT_TRUE(database_.TableExists("Renamed"));

  cursor.OpenCursor(kPeople);
  EXPECT_EQ(EngineCodeOf([&] { cursor.DeleteTable("Renamed"); }), kErrTableInUse);
  EXPECT_EQ(EngineCodeOf([&] { cursor.RenameTable("Renamed", "Again"); }), kErrTableInUse);
  EXPECT_THROW(cursor.CreateTable("Third", PeopleDefinition()), std::logic_error);
  cursor.CloseCursor();
  cursor.DeleteTable("Renamed");
  EXPECT_FALSE(database_.TableExists("Renamed"));
}

}  // namespace
}  // namespace kura::cursor_test
