/*
 * Exercises the query component against a People table that SetUp creates and fills with four
 * rows. The cases cover canned and live SELECT results, persistent fields, parameters bound by
 * name and encoded for the engine, scripts of several statements, error handlers, preparation,
 * ExecSQL and the database's Execute, and parameter values taken from a master. The fixture points
 * query_ at the test directory. Its Open helper replaces the text with one line, opens the query
 * and returns the names by walking the records.
 */
#include "components/kura_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/components_test_support.h"
#include "components/kura_database.h"
#include "components/kura_session.h"
#include "components/query_parameters.h"
#include "engine/common/kura_engine_error.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/typed_fields.h"
#include "platform/dataset/variant_convert.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;
using platform::TFieldType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class KuraQueryTest : public components_test::TComponentsTest {
 protected:
  void SetUp() override {
    CreatePeople();
    TKuraTable people;
    Point(people);
    people.Open();
    // Bob and Di share age 45 and Ann and Cy share Oslo, so the tests' orderings and filters each
    // have a tie or a pair to sort out.
    const std::tuple<const char*, int, const char*> rows[] = {
        {"Ann", 30, "Oslo"}, {"Bob", 45, "Rome"}, {"Cy", 52, "Oslo"}, {"Di", 45, "Kobe"}};
    for (const auto& [name, age, city] : rows) {
      people.Append();
      people.FieldByName("Name").SetAsString(name);
      people.FieldByName("Age").SetAsInteger(age);
      people.FieldByName("City").SetAsString(city);
      people.Post();
    }
    // The query names its database by the test directory's path.
    query_.SetDatabaseName(directory_.Path());
  }

  // The Name of every record of the open query.
  std::vector<std::string> Names() {
    // Starts with First and stops at Eof, so the cursor is left past the last record.
    std::vector<std::string> names;
    for (query_.First(); !query_.Eof(); query_.Next()) names.push_back(query_.FieldByName("Name").AsString());
    return names;
  }

  std::vector<std::string> Open(const std::string& sql) {
    // Setting the whole text drops the previous statement and its parameters before the open.
    query_.SetSQL({sql});
    query_.Open();
    return Names();
  }

  TKuraQuery query_;
};

TEST_F(KuraQueryTest, SelectsOpenTheirResultCannedOrLive) {
  // Traced: Cy is 52, then Bob and Di at 45 ordered by Name, then Ann at 30.
  EXPECT_THAT(Open("SELECT Name, Age FROM People ORDER BY Age DESC, Name"), ElementsAre("Cy", "Bob", "Di", "Ann"));
  EXPECT_EQ(query_.FieldCount(), 2u);
  // For a SELECT, RowsAffected is the size of its result, here all four rows.
  EXPECT_EQ(query_.RowsAffected(), 4);
  // RequestLive is off by default, so the result is a read-only copy.
  EXPECT_FALSE(query_.CanModify());

  // A change of the text closes the query.
  query_.SetRequestLive(false);
  query_.SetSQL({"SELECT * FROM People WHERE City = 'Oslo'"});
  EXPECT_FALSE(query_.Active());
  // Close on a query the text change already closed is harmless.
  query_.Close();
  // A one-table SELECT with live requested opens on the table's own cursor, which is why CanModify
  // turns true.
  query_.SetRequestLive(true);
  query_.Open();
  EXPECT_TRUE(query_.CanModify());
  EXPECT_THAT(Names(), ElementsAre("Ann", "Cy"));
  query_.First();
  query_.Edit();
  query_.FieldByName("Age").SetAsInteger(31);
  // The post goes into People itself, as the reopen with Age = 31 shows.
  query_.Post();
  query_.Close();
  // Closing also unprepares and lets the database go.
  EXPECT_FALSE(query_.Prepared());
  EXPECT_FALSE(query_.HoldsDatabase());
  EXPECT_THAT(Open("SELECT Name FROM People WHERE Age = 31"), ElementsAre("Ann"));
}

// The persistent fields are spelled in other cases than the columns and still bind. Only these two
// fields exist, in the order they were added, so AGE is field 0. Its value of 30 is Ann's, since
// ORDER BY Name puts her first.
TEST_F(KuraQueryTest, PersistentFieldsBindByNameInAnyCase) {
  query_.SetSQL({"SELECT * FROM People ORDER BY Name"});
  auto age = std::make_unique<platform::TIntegerField>();
  age->SetFieldName("AGE");
  platform::TField& ageField = query_.AddField(std::move(age));
  auto name = std::make_unique<platform::TStringField>();
  name->SetFieldName("name");
  query_.AddField(std::move(name));
  query_.Open();
  ASSERT_EQ(query_.FieldCount(), 2u);
  EXPECT_EQ(&query_.Fields(0), &ageField);
  EXPECT_EQ(ageField.AsInteger(), 30);
  EXPECT_THAT(Names(), ElementsAre("Ann", "Bob", "Cy", "Di"));
}

TEST_F(KuraQueryTest, ParametersOfEveryTypeBindByName) {
  // There are six names although :age appears twice, taken in order of first appearance: age,
  // CITY, ratio, flag, stamp, other. A name keeps the case it was written in.
  query_.SetSQL({"SELECT Name FROM People WHERE Age > :age AND City <> :CITY AND :ratio < 1.5 AND :flag = TRUE "
                 "AND :stamp < CURRENT_TIMESTAMP AND :age <> :other ORDER BY Name"});
  ASSERT_EQ(query_.Params().Count(), 6u);
  EXPECT_EQ(query_.Params()[1].Name(), "CITY");
  query_.ParamByName("AGE").SetAsInteger(40);
  // After its blanks go this is "Rome", so the City test drops Bob.
  query_.ParamByName("city").SetAsString("Rome   ");  // trailing blanks go
  query_.ParamByName("ratio").SetAsFloat(1.25);
  query_.ParamByName("flag").SetAsBoolean(true);
  query_.ParamByName("stamp").SetAsDateTime(platform::EncodeDateTime(2001, 2, 3));
  TKuraParam& other = query_.ParamByName("other");
  // A parameter with neither type nor value fails the open by name; giving it a type and then a
  // value lets the open go through.
  EXPECT_EQ(DatabaseErrorOf([&] { query_.Open(); }), "No parameter type for parameter 'other'");
  other.SetDataType(TFieldType::ftLargeint);
  other.SetValue(std::int64_t{7});
  query_.Open();
  // Traced: Age > 40 keeps Bob, Cy and Di, City <> Rome drops Bob, and 40 <> 7 holds.
  EXPECT_THAT(Names(), ElementsAre("Cy", "Di"));
  // A name that none of the parameters has raises this error.
  EXPECT_EQ(DatabaseErrorOf([&] { query_.ParamByName("missing"); }), "パラメータ 'missing' が見つかりません");
}

// A parameter's value as the engine gets it: "type/subtype size bytes", or "null".
std::string EngineValueText(TFieldType type, const platform::TVariant& value) {
  // Makes a one-off parameter named p and converts it just as a query would before handing it to
  // the engine.
  TKuraParam param("p", type);
  param.SetValue(value);
  const TParameterValue engine = EngineParameterValue(param);
  if (!engine.present) return std::to_string(engine.dataType) + "/" + std::to_string(engine.subtype) + " null";
  std::string bytes;
  // Bytes outside printable ASCII show as '.', so a whole value can be compared as text.
  for (std::uint8_t byte : engine.bytes) bytes += byte >= ' ' && byte < 127 ? static_cast<char>(byte) : '.';
  return std::to_string(engine.dataType) + "/" + std::to_string(engine.subtype) + " " + std::to_string(engine.size) +
         " " + bytes;
}

TEST(QueryParameters, TextsLoseTrailingBlanksAndLongOnesGoAsMemos) {
  // Trailing blanks go: the size is 3, "ab" followed by one unprintable byte.
  EXPECT_EQ(EngineValueText(TFieldType::ftString, std::string("ab  ")), "1/0 3 ab.");
  // A text of only blanks becomes null.
  EXPECT_EQ(EngineValueText(TFieldType::ftString, std::string("   ")), "1/0 null");
  // A fixed-length text keeps its blanks: four characters plus the extra byte give 5.
  EXPECT_EQ(EngineValueText(TFieldType::ftFixedChar, std::string("ab  ")), "1/31 5 ab  .");
  // The 600-character text goes with another type and subtype, at 601 bytes.
  EXPECT_EQ(EngineValueText(TFieldType::ftString, std::string(600, 'x')), "3/22 601 " + std::string(600, 'x') + ".");
  // An integer fills 4 bytes, and the first of them prints as 'A' for 65.
  EXPECT_EQ(EngineValueText(TFieldType::ftInteger, std::int64_t{65}), "6/0 4 A...");
  // A numeric string converts to the integer, so "66" gives 'B'.
  EXPECT_EQ(EngineValueText(TFieldType::ftInteger, std::string("66")), "6/0 4 B...");
  EXPECT_EQ(EngineValueText(TFieldType::ftSmallint, {}), "5/0 null");
  EXPECT_EQ(DatabaseErrorOf([] { EngineValueText(TFieldType::ftInteger, std::string("x")); }),
            "'x' is not a valid value for the field");
}

TEST_F(KuraQueryTest, AScriptRunsStatementByStatement) {
  // The two lines form one script cut at ";". With ParamCheck on, only the first statement's
  // parameter (young) is collected.
  query_.SetSQL({"SELECT Name FROM People WHERE Age < :young;", "  SELECT Name FROM People WHERE Age > :old"});
  ASSERT_EQ(query_.Params().Count(), 1u);
  query_.ParamByName("young").SetAsInteger(40);
  std::vector<std::string> seen;
  // Runs before each statement, seeing only that statement's parameters, so the second statement
  // gets old = 50 here and returns Cy (52).
  query_.OnGetParams = [&](TKuraQuery& query) {
    seen.push_back(query.Params()[0].Name());
    if (query.Params()[0].Name() == "old") query.Params()[0].SetAsInteger(50);
  };
  query_.Open();
  EXPECT_THAT(seen, ElementsAre("young", "old"));
  EXPECT_THAT(Names(), ElementsAre("Cy"));
  EXPECT_EQ(query_.RowsAffected(), 2);  // one row of each
  // The query is ready to run the script again; "young" lost its value with the second
  // statement, which has no parameter of that name.
  EXPECT_EQ(query_.StatementText(), "SELECT Name FROM People WHERE Age < ?");
  ASSERT_EQ(query_.Params().Count(), 1u);
  EXPECT_FALSE(query_.Params()[0].Bound());
  query_.Close();

  // Errors name the line and column in the whole text.
  query_.SetSQL({"SELECT Name FROM People;", "SELECT Nope FROM People"});
  try {
    query_.Open();
    FAIL();
  } catch (const EKuraEngineError& error) {
    EXPECT_THAT(error.what(), HasSubstr("at line 2, column 8"));
  }
  EXPECT_FALSE(query_.Active());
  // After the failed run the query is closed and back at the script's first statement.
  EXPECT_EQ(query_.StatementText(), "SELECT Name FROM People");
}

TEST_F(KuraQueryTest, ErrorHandlersContinueRetryOrAbort) {
  // Both statements share one line. The handler first answers retry, which fails again, and then
  // continue, which skips to the Kobe statement and yields Di.
  query_.SetSQL({"SELECT Nope FROM People; SELECT Name FROM People WHERE City = 'Kobe'"});
  std::vector<TAbortAction> answers = {TAbortAction::aaRetry, TAbortAction::aaContinue};
  std::size_t calls = 0;
  query_.OnQueryError = [&](TKuraQuery&, const std::exception& error, TAbortAction& action) {
    EXPECT_THAT(error.what(), HasSubstr("Nope"));
    action = calls < answers.size() ? answers[calls] : TAbortAction::aaAbort;
    ++calls;
  };
  query_.Open();
  EXPECT_EQ(calls, 2u);  // retried once, then skipped
  EXPECT_THAT(Names(), ElementsAre("Di"));
  query_.Close();

  // With no answers left the handler leaves aaAbort, so the first error ends the run with EAbort.
  answers.clear();
  calls = 0;
  EXPECT_THROW(query_.Open(), platform::EAbort);
  EXPECT_EQ(calls, 1u);
  EXPECT_FALSE(query_.Active());
}

TEST_F(KuraQueryTest, PrepareNeedsAStatementAndFreesAFailedOne) {
  // A query with no text at all fails the same way as a comment-only one.
  EXPECT_EQ(DatabaseErrorOf([&] { query_.Open(); }), "No SQL statement available");
  query_.SetSQL({"  -- nothing"});
  EXPECT_EQ(DatabaseErrorOf([&] { query_.Prepare(); }), "No SQL statement available");
  // The failure leaves the database unheld.
  EXPECT_FALSE(query_.HoldsDatabase());
  query_.SetSQL({"SELECT Nope FROM People"});
  // The engine error comes through, and the half-made statement and the database are both
  // released.
  EXPECT_THROW(query_.Prepare(), EKuraEngineError);
  EXPECT_FALSE(query_.Prepared());
  EXPECT_FALSE(query_.HoldsDatabase());
  query_.SetSQL({"SELECT Name FROM People"});
  query_.Prepare();
  EXPECT_TRUE(query_.Prepared());
  query_.Unprepare();
  EXPECT_FALSE(query_.HoldsDatabase());
}

TEST_F(KuraQueryTest, ExecSQLAndTheDatabasesExecuteRunTheScript) {
  query_.SetSQL({"SELECT Name FROM People WHERE City = 'Oslo' ORDER BY Name"});
  query_.SetGeneratePlan(true);
  // With the text a single SELECT, ExecSQL leaves the query open on its result.
  query_.ExecSQL();
  EXPECT_TRUE(query_.Active());
  EXPECT_THAT(Names(), ElementsAre("Ann", "Cy"));
  ASSERT_FALSE(query_.Plan().empty());
  // The plan starts with a line of 80 '=' characters, as the test expects.
  EXPECT_EQ(query_.Plan().front(), std::string(80, '='));
  query_.Close();

  TKuraDatabase& database = engine_->DefaultSession().OpenDatabase(directory_.Path());
  TKuraParams params;
  params.CreateParam("city", TFieldType::ftString).SetAsString("Rome");
  // Execute binds the given parameters and returns the rows of the result: one for Rome (Bob).
  EXPECT_EQ(database.Execute("SELECT Name FROM People WHERE City = :city", &params), 1);
  // Given a query, Execute opens that query on the result.
  EXPECT_EQ(database.Execute("SELECT Name FROM People", nullptr, &query_), 4);
  EXPECT_TRUE(query_.Active());
  // Closes the database that OpenDatabase opened, so its use count is given back.
  engine_->DefaultSession().CloseDatabase(database);
}

TEST_F(KuraQueryTest, AMasterGivesParametersWithoutValues) {
  TKuraTable master;
  Point(master);
  master.SetIndexName("ByName");
  master.Open();
  platform::TDataSource source;
  source.SetDataSet(&master);
  query_.SetDataSource(&source);
  platform::TDataSource own;
  own.SetDataSet(&query_);
  // A source whose dataset is the query itself would feed the query its own values, so it is
  // rejected.
  EXPECT_EQ(DatabaseErrorOf([&] { query_.SetDataSource(&own); }), "Circular data links are not allowed");
  query_.SetSQL({"SELECT Name FROM People WHERE City = :City AND Name <> :Name ORDER BY Name"});
  // The master's current record becomes Ann in Oslo, which supplies City = Oslo and Name <> Ann,
  // leaving Cy.
  master.FindKey({std::string("Ann")});
  query_.Open();
  EXPECT_THAT(Names(), ElementsAre("Cy"));
  query_.Close();
  // A value of its own wins.
  query_.ParamByName("City").SetAsString("Rome");
  query_.Open();
  EXPECT_THAT(Names(), ElementsAre("Bob"));
  query_.Close();
  // A source that ends first leaves the query without one.
  {
    platform::TDataSource gone;
    // The source's scope ends right after this, and the query then reports no DataSource.
    query_.SetDataSource(&gone);
  }
  EXPECT_EQ(query_.DataSource(), nullptr);
  query_.Open();
  EXPECT_THAT(Names(), ElementsAre("Bob"));
}

}  // namespace
}  // namespace kura
