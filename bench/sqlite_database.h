#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Thin owners of an SQLite connection and of a prepared statement; failures raise
// std::runtime_error with SQLite's message.
namespace kura::bench {

class TSqliteDatabase {
 public:
  // Opens (creating) the database file.
  explicit TSqliteDatabase(const std::string& path);
  ~TSqliteDatabase();
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  // Runs statements that return no rows of interest.
  void Execute(const std::string& sql);
  // The query plan's lines, one per line of EXPLAIN QUERY PLAN.
  std::string QueryPlan(std::string_view sql);
  sqlite3* Handle() const noexcept { return handle_; }
  [[noreturn]] void Fail(std::string_view what) const;

 private:
  sqlite3* handle_ = nullptr;
};

class TSqliteStatement {
 public:
  TSqliteStatement(TSqliteDatabase& database, std::string_view sql);
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // Parameters count from 1. Texts must outlive the next Step.
  void Bind(int parameter, std::int64_t value);
  void Bind(int parameter, double value);
  void Bind(int parameter, std::string_view text);
  // True while a row is there; false when the statement is done.
  bool Step();
  // Ready to run again with new parameters.
  void Reset();

  // Columns of the current row count from 0. A text stays valid until the next Step.
  std::int64_t Integer(int column) const;
  double Real(int column) const;
  std::string_view Text(int column) const;

 private:
  void Check(int result, std::string_view what) const;

  TSqliteDatabase& database_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace kura::bench
