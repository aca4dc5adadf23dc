/*
 * Wraps SQLite's C API: a connection opened for read-write with creation, and statements prepared
 * against it, where every failing call ends in TSqliteDatabase::Fail, which throws with the
 * connection's latest message. A statement keeps a reference to its database, which must therefore
 * outlive it.
 */
#include "bench/sqlite_database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kura::bench {

TSqliteDatabase::TSqliteDatabase(const std::string& path) {
  const int result = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (result != SQLITE_OK) {
    // A failed open may still hand back a handle that carries the message; without one only the
    // result code's text exists. The handle is closed here because the destructor will not run
    // after the throw.
    const std::string message = handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
    sqlite3_close_v2(handle_);
    throw std::runtime_error("sqlite3_open " + path + ": " + message);
  }
}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close_v2(handle_); }

void TSqliteDatabase::Execute(const std::string& sql) {
  if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

std::string TSqliteDatabase::QueryPlan(std::string_view sql) {
  // The prefix makes SQLite return the plan rows instead of running the query.
  TSqliteStatement plan(*this, "EXPLAIN QUERY PLAN " + std::string(sql));
  std::string lines;
  // Columns: id, parent, unused, detail.
  constexpr int kDetailColumn = 3;
  while (plan.Step()) lines.append(plan.Text(kDetailColumn)).append("\n");
  return lines;
}

void TSqliteDatabase::Fail(std::string_view what) const {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(handle_));
}

TSqliteStatement::TSqliteStatement(TSqliteDatabase& database, std::string_view sql) : database_(database) {
  // SQLITE_PREPARE_PERSISTENT hints that the statement will be stepped and reset many times.
  const int result = sqlite3_prepare_v3(database.Handle(), sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (result != SQLITE_OK) database.Fail(sql);
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(statement_); }

void TSqliteStatement::Bind(int parameter, std::int64_t value) {
  Check(sqlite3_bind_int64(statement_, parameter, value), "sqlite3_bind_int64");
}

void TSqliteStatement::Bind(int parameter, double value) {
  Check(sqlite3_bind_double(statement_, parameter, value), "sqlite3_bind_double");
}

void TSqliteStatement::Bind(int parameter, std::string_view text) {
  // SQLITE_STATIC makes SQLite keep the pointer without copying, hence the rule that the text
  // outlive the step.
  Check(sqlite3_bind_text(statement_, parameter, text.data(), static_cast<int>(text.size()), SQLITE_STATIC),
        "sqlite3_bind_text");
}

bool TSqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Any other code, such as a busy or constraint error, throws with the statement's SQL as
  // context.
  database_.Fail(sqlite3_sql(statement_));
}

void TSqliteStatement::Reset() { Check(sqlite3_reset(statement_), "sqlite3_reset"); }

std::int64_t TSqliteStatement::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

double TSqliteStatement::Real(int column) const { return sqlite3_column_double(statement_, column); }

std::string_view TSqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The byte count is read after the text call, as SQLite requires; a NULL column gives a null
  // pointer and zero bytes, an empty view.
  return {text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

void TSqliteStatement::Check(int result, std::string_view what) const {
  if (result != SQLITE_OK) database_.Fail(what);
}

}  // namespace kura::bench
