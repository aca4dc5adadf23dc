/*
 * Runs the sorting, grouping and join queries on an SQLite database already filled with records
 * that carry a category. The constructor limits the cache, checks through EXPLAIN QUERY PLAN that
 * each sort and group builds a temporary b-tree, and only then creates and fills the groups table
 * the joins read. Each query compiles a fresh statement, steps it to the end and folds every row
 * into a digest.
 */
#include "bench/sqlite_queries.h"

#include <stdexcept>

#include "bench/sqlite_records.h"

namespace kura::bench {
namespace {

constexpr std::string_view kOrderByAmount = "SELECT id, name, amount, day FROM records ORDER BY amount";
// The limit is appended to the ORDER BY text, so the plan check and the run use one query yielding
// kTopCount rows.
const std::string kTopByAmount = std::string(kOrderByAmount) + " LIMIT " + std::to_string(kTopCount);
constexpr std::string_view kGroupByCategory =
    "SELECT category, SUM(amount), COUNT(*) FROM records GROUP BY category";

// As Kura's: INT keeps the rowid table apart from the unique index on code.
constexpr std::string_view kGroupsSchema = "CREATE TABLE groups(code INT NOT NULL PRIMARY KEY, label TEXT, weight INTEGER);";
const std::string kJoinIndexed = "SELECT r.id, r.name, r.amount, g.label FROM records r, groups g "
                                 "WHERE r.category = g.code AND g.weight = " + std::to_string(kJoinWeight);
const std::string kJoinOrderByLabel = kJoinIndexed + " ORDER BY g.label";

void MakeGroups(TSqliteDatabase& database) {
  database.Execute(std::string(kGroupsSchema));
  // One transaction for all group rows avoids a commit per insert.
  database.Execute("BEGIN;");
  TSqliteStatement insert(database, "INSERT INTO groups(code, label, weight) VALUES (?1, ?2, ?3)");
  for (const TSampleGroup& group : MakeSampleGroups()) {
    insert.Bind(1, std::int64_t{group.code});
    insert.Bind(2, group.label);
    insert.Bind(3, std::int64_t{group.weight});
    insert.Step();
    // Reset lets the prepared insert be bound again; the label is bound without a copy, which
    // holds because the groups vector lives for the whole loop.
    insert.Reset();
  }
  database.Execute("COMMIT;");
}

TJoinDigest JoinOf(TSqliteDatabase& database, std::string_view sql) {
  TJoinDigest digest;
  TSqliteStatement statement(database, sql);
  while (statement.Step()) {
    digest.Add(static_cast<std::int32_t>(statement.Integer(0)), statement.Text(1), statement.Real(2), statement.Text(3));
  }
  return digest;
}

// Refuses a plan that reads through an index: no index holds the column, as in Kura.
void RequireSort(TSqliteDatabase& database, std::string_view sql) {
  const std::string plan = database.QueryPlan(sql);
  // A temporary b-tree line counts whether SQLite builds it for ORDER BY or for GROUP BY.
  if (plan.find("USE TEMP B-TREE") == std::string::npos) {
    throw std::runtime_error("SQLite does not sort for " + std::string(sql) + ": " + plan);
  }
}

TRecordDigest RecordsOf(TSqliteDatabase& database, std::string_view sql) {
  TRecordDigest digest;
  TSqliteStatement statement(database, sql);
  while (statement.Step()) {
    digest.Add(static_cast<std::int32_t>(statement.Integer(0)), statement.Text(1), statement.Real(2),
               static_cast<std::int32_t>(statement.Integer(3)));
  }
  return digest;
}

}  // namespace

TSqliteQueries::TSqliteQueries(const std::string& path) : database_(path) {
  LimitCache(database_);
  // The checks only read the records table, so they can run before the groups table exists.
  for (const std::string_view sql : {kOrderByAmount, std::string_view(kTopByAmount), kGroupByCategory}) {
    RequireSort(database_, sql);
  }
  MakeGroups(database_);
}

TRecordDigest TSqliteQueries::OrderByAmount() { return RecordsOf(database_, kOrderByAmount); }

TRecordDigest TSqliteQueries::TopByAmount() { return RecordsOf(database_, kTopByAmount); }

TRecordDigest TSqliteQueries::GroupByCategory() {
  TRecordDigest digest;
  TSqliteStatement statement(database_, kGroupByCategory);
  while (statement.Step()) {
    // The raw sum is passed on; AddGroup rounds it, so SQLite's order of addition does not change
    // the digest.
    AddGroup(digest, static_cast<std::int32_t>(statement.Integer(0)), statement.Real(1), statement.Integer(2));
  }
  return digest;
}

TJoinDigest TSqliteQueries::JoinIndexed() { return JoinOf(database_, kJoinIndexed); }

TJoinDigest TSqliteQueries::JoinOrderByLabel() { return JoinOf(database_, kJoinOrderByLabel); }

}  // namespace kura::bench
