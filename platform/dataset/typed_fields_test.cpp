/*
 * Checks that CreateFieldOfType gives each type a class that accepts it, with the expected width
 * and alignment; that labels and widths fall back to name and size; and that typed access converts
 * values and refuses bad ones.
 */
#include "platform/dataset/typed_fields.h"

#include <gtest/gtest.h>

#include "platform/dataset/data_set_test_support.h"
#include "platform/dataset/database_error.h"

namespace kura::platform {
namespace {

TEST(TypedFields, EachTypeGetsItsClassWidthAndAlignment) {
  const struct {
    TFieldType type;
    std::int32_t width;
    TAlignment alignment;
  } cases[] = {
      {TFieldType::ftSmallint, 6, TAlignment::taRightJustify},  {TFieldType::ftInteger, 11, TAlignment::taRightJustify},
      {TFieldType::ftWord, 5, TAlignment::taRightJustify},      {TFieldType::ftAutoInc, 11, TAlignment::taRightJustify},
      {TFieldType::ftLargeint, 20, TAlignment::taRightJustify}, {TFieldType::ftFloat, 10, TAlignment::taRightJustify},
      {TFieldType::ftCurrency, 10, TAlignment::taRightJustify}, {TFieldType::ftBoolean, 5, TAlignment::taLeftJustify},
      {TFieldType::ftDate, 10, TAlignment::taLeftJustify},      {TFieldType::ftDateTime, 19, TAlignment::taLeftJustify},
      {TFieldType::ftMemo, 10, TAlignment::taLeftJustify},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<TField> field = CreateFieldOfType(c.type);
    // ASSERT ends the whole test on a null field, before the field would be dereferenced.
    ASSERT_NE(field, nullptr) << static_cast<int>(c.type);
    EXPECT_TRUE(field->SuitsType(c.type));
    EXPECT_EQ(field->DataType(), c.type);
    EXPECT_EQ(field->DisplayWidth(), c.width) << static_cast<int>(c.type);
    EXPECT_EQ(field->Alignment(), c.alignment) << static_cast<int>(c.type);
  }
  // Types outside every field class get no field object.
  for (const TFieldType none : {TFieldType::ftADT, TFieldType::ftArray, TFieldType::ftCursor, TFieldType::ftVariant}) {
    EXPECT_EQ(CreateFieldOfType(none), nullptr);
  }
}

TEST(TypedFields, LabelsAndWidthsFallBackToNameAndSize) {
  TStringField field;
  field.SetFieldName("QName");
  field.SetSize(50);
  EXPECT_EQ(field.DisplayLabel(), "QName");
  // With no width set, a string field's width is its size.
  EXPECT_EQ(field.DisplayWidth(), 50);
  field.SetDisplayLabel("クエスト名");
  field.SetDisplayWidth(40);
  EXPECT_EQ(field.DisplayLabel(), "クエスト名");
  EXPECT_EQ(field.DisplayWidth(), 40);
  EXPECT_FALSE(field.SuitsType(TFieldType::ftInteger));
}

TEST(TypedFields, ValuesAreConvertedToTheFieldsKind) {
  dataset_test::TListDataSet dataSet;
  dataSet.Open();
  dataSet.Append();
  TField& id = dataSet.FieldByName("ID");
  TField& name = dataSet.FieldByName("Name");
  id.SetAsFloat(41.6);
  // ID gives back the rounded whole number of a float: 41.6 becomes 42, which also reads as the
  // text "42".
  EXPECT_EQ(id.AsInteger(), 42);
  EXPECT_EQ(id.AsString(), "42");
  name.SetAsInteger(-5);
  EXPECT_EQ(name.AsString(), "-5");
  EXPECT_EQ(name.AsInteger(), -5);
  try {
    // "12a" fails because the parse must consume the whole text, and the stored 42 stays.
    id.SetAsString("12a");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "'12a' is not a valid value for the field");
  }
  EXPECT_EQ(id.AsInteger(), 42);  // a refused value changes nothing
  name.Clear();
  EXPECT_TRUE(name.IsNull());
  // A cleared field reads as the empty text, since null converts to it.
  EXPECT_EQ(name.AsString(), "");
}

TEST(TypedFields, AFieldWithoutDataSetHasNoValue) {
  TIntegerField field;
  field.SetFieldName("HRP");
  try {
    // Reading needs the dataset that holds the field's value; without one it raises, naming the
    // field.
    field.AsInteger();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Field 'HRP' has no dataset");
  }
}

}  // namespace
}  // namespace kura::platform
