/*
 * Tests for the custom function definitions of an engine and for the calls they lead to. The first
 * test checks case-blind lookup, the definitions handed to the engine, that a missing engine type
 * keeps the engine from starting, and which changes are refused while it runs. The second test
 * shows filters and SQL statements reaching the application's handler, and records every call it
 * gets as text. The fixture's helpers define two functions, fill a People table with three records
 * and read the names a filter keeps.
 */
#include "components/kura_functions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "components/components_test_support.h"
#include "components/kura_database.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/formats/field_types.h"
#include "platform/dataset/variant_convert.h"

namespace kura {
namespace {

using components_test::DatabaseErrorOf;
using platform::TFieldType;
using ::testing::ElementsAre;

// The helpers assume the base fixture's engine is inactive, so that functions may still be added
// and named.
class KuraFunctionsTest : public components_test::TComponentsTest {
 protected:
  // Age plus a number of years, and the first letter of a name.
  void DefineFunctions(TKuraFunctions& functions) {
    // AgeIn takes an integer and a float and returns an integer.
    TKuraFunction& ageIn = functions.Add();
    ageIn.SetName("AgeIn");
    ageIn.SetResultType(TFieldType::ftInteger);
    ageIn.Params() = {TKuraFunctionParam(TFieldType::ftInteger), TKuraFunctionParam(TFieldType::ftFloat)};
    TKuraFunction& initial = functions.Add();
    initial.SetName("Initial");
    initial.SetResultType(TFieldType::ftString);
    // Initial takes one string and returns a string.
    initial.Params() = {TKuraFunctionParam(TFieldType::ftString)};
  }

  void AddPeople(TKuraTable& table) {
    // Three people, two of them in Oslo, whose ages 30, 45 and 52 drive the filter cases below.
    const std::tuple<const char*, int, const char*> people[] = {{"Ann", 30, "Oslo"}, {"Bob", 45, "Rome"}, {"Cy", 52, "Oslo"}};
    table.Open();
    for (const auto& [name, age, city] : people) {
      table.Append();
      table.FieldByName("Name").SetAsString(name);
      table.FieldByName("Age").SetAsInteger(age);
      table.FieldByName("City").SetAsString(city);
      table.Post();
    }
  }

  // Filtering is switched off again afterwards, so the next filter starts from the whole table.
  std::vector<std::string> FilteredNames(TKuraTable& table, const std::string& filter) {
    table.SetFilter(filter);
    table.SetFiltered(true);
    std::vector<std::string> names = components_test::NamesOf(table);
    table.SetFiltered(false);
    return names;
  }
};

TEST_F(KuraFunctionsTest, DefinitionsFollowTheEngineStateAndNeedEngineTypes) {
  TKuraFunctions& functions = engine_->Functions();
  DefineFunctions(functions);
  // The lookup ignores case, so "initial" finds the second function added.
  EXPECT_EQ(&functions.FunctionByName("initial"), &functions[1]);
  EXPECT_EQ(DatabaseErrorOf([&] { functions.FunctionByName("Twice"); }), "Function 'Twice' not found");

  const std::vector<TCustomFunctionDefinition> definitions = functions.EngineDefinitions();
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0].name, "AgeIn");
  EXPECT_EQ(definitions[0].resultType, kTypeInteger);
  // Each parameter becomes a pair of the engine type and kSubtypeNone.
  EXPECT_THAT(definitions[0].parameters, ElementsAre(std::pair{kTypeInteger, kSubtypeNone}, std::pair{kTypeFloat, kSubtypeNone}));

  // A missing type is reported when the engine starts, which it then does not.
  TKuraFunction& untyped = functions.Add();
  untyped.SetName("Untyped");
  // Starting the engine fails on the definition with no result type, and the engine stays
  // inactive.
  EXPECT_EQ(DatabaseErrorOf([&] { engine_->SetActive(true); }), "No function result type for function 'Untyped'");
  EXPECT_FALSE(engine_->Active());
  // A memo result type gives the engine definition the memo subtype checked below.
  untyped.SetResultType(TFieldType::ftMemo);
  untyped.Params().emplace_back();
  EXPECT_EQ(DatabaseErrorOf([&] { engine_->SetActive(true); }),
            "Function parameter data type missing for function 'Untyped'");
  untyped.Params().front().SetDataType(TFieldType::ftDateTime);
  engine_->SetActive(true);
  // Once the engine runs, its storage holds the started definitions, found here under the
  // upper-case name.
  const TCustomFunctionDefinition* memo = engine_->Storage().CustomFunctions().Find("UNTYPED");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->resultSubtype, kSubtypeMemo);

  // While the engine runs, names, result types and the whole collection stay.
  const std::string active = "Cannot perform this operation when the engine is active";
  EXPECT_EQ(DatabaseErrorOf([&] { untyped.SetName("Other"); }), active);
  EXPECT_EQ(DatabaseErrorOf([&] { untyped.SetResultType(TFieldType::ftString); }), active);
  // Setting the name it already has raises nothing while the engine is active.
  EXPECT_EQ(DatabaseErrorOf([&] { untyped.SetName("Untyped"); }), "");
  // Handing the engine its own collection is accepted while it runs; a different collection is
  // refused until it stops.
  EXPECT_EQ(DatabaseErrorOf([&] { engine_->SetFunctions(functions); }), "");
  TKuraFunctions other(engine_->Storage());
  EXPECT_EQ(DatabaseErrorOf([&] { engine_->SetFunctions(other); }), active);
  engine_->SetActive(false);
  engine_->SetFunctions(other);
  // Assigning the empty collection leaves the engine with no functions.
  EXPECT_EQ(engine_->Functions().Count(), 0u);
}

TEST_F(KuraFunctionsTest, FiltersAndStatementsCallTheApplicationsHandler) {
  DefineFunctions(engine_->Functions());
  CreatePeople();
  TKuraTable table;
  Point(table);
  AddPeople(table);

  // Without a handler every call is NULL, which no comparison keeps.
  EXPECT_THAT(FilteredNames(table, "AgeIn(Age, 1) > 0"), ElementsAre());

  // Every handler call is kept as "NAME param:type=value ...", the type shown as the integer value
  // of the data type.
  std::vector<std::string> calls;
  engine_->OnCustomFunction = [&](TKuraEngine& sender, const std::string& name, TKuraParams& params,
                                  platform::TVariant& result) {
    EXPECT_EQ(&sender, &*engine_);
    std::string call = name;
    for (std::size_t i = 0; i < params.Count(); ++i) {
      call += " " + params[i].Name() + ":" + std::to_string(static_cast<int>(params[i].DataType())) + "=" +
              platform::VariantToText(params[i].Value());
    }
    calls.push_back(call);
    // The function name reaches the handler in upper case.
    if (name == "AGEIN") {
      // The integer argument plus the rounded float: 45 + 10 = 55 and 52 + 10 = 62 pass "> 50",
      // while 30 + 10 = 40 does not.
      result = platform::VariantToInteger(params[0].Value()) + std::llround(platform::VariantToFloat(params[1].Value()));
    } else if (platform::VariantToText(params[0].Value()) == "Cy") {
      // Raising here leaves Initial without a result for Cy.
      throw platform::EDatabaseError("no initial for Cy");
    } else {
      result = platform::VariantToText(params[0].Value()).substr(0, 1);
    }
  };
  // Only Bob and Cy pass, as the handler's sums above show.
  EXPECT_THAT(FilteredNames(table, "AgeIn(Age, 10) > 50"), ElementsAre("Bob", "Cy"));
  // Records are tested again as the dataset moves: every call is one of these.
  EXPECT_THAT(std::set<std::string>(calls.begin(), calls.end()),
              ElementsAre("AGEIN People_Age_1:3=30 Param_2:6=10", "AGEIN People_Age_1:3=45 Param_2:6=10",
                          "AGEIN People_Age_1:3=52 Param_2:6=10"));

  // A handler that raises makes the call NULL.
  calls.clear();
  TQueryStatement statement(table.Database().Directory());
  // 0.4 rounds to 0, so AgeIn gives 30, 45 and 52; only Ann and Bob are under 50.
  statement.Prepare("SELECT Name, Initial(P.Name) AS I FROM People P WHERE AgeIn(Age, 0.4) < 50 ORDER BY Name");
  TQueryResult result = statement.Execute();
  std::vector<std::string> rows;
  TDataCursor& cursor = *result.Cursor();
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  // A code of 0 means a record was read; the first nonzero code ends the loop.
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    const auto text = [&](std::uint16_t column) {
      const TFieldValue value = cursor.Fields().GetField(result.Columns()[column].cursorField, record);
      // A column that holds no string, such as a NULL result, shows as "NULL".
      return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "NULL";
    };
    rows.push_back(text(0) + "/" + text(1));
  }
  EXPECT_THAT(rows, ElementsAre("Ann/A", "Bob/B"));
  // Argument names are built from the alias P in the statement, where the filter used the table
  // name People.
  EXPECT_THAT(calls, ::testing::Contains("INITIAL P_Name_1:1=Ann"));
  // AgeIn is still called for Cy, whose row the WHERE clause then drops.
  EXPECT_THAT(calls, ::testing::Contains("AGEIN P_Age_1:3=52 Param_2:6=0.4"));
}

}  // namespace
}  // namespace kura
