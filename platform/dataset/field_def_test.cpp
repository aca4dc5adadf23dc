/*
 * Tests field definitions against the size rules of field_type and field_def: the default size
 * each type starts with, which sizes each type accepts and rejects with the fixed message, and
 * case-insensitive lookup and numbering in the collection.
 */
#include "platform/dataset/field_def.h"

#include <gtest/gtest.h>

#include "platform/dataset/database_error.h"

namespace kura::platform {
namespace {

TEST(FieldDef, ChoosingATypeGivesItsDefaultSize) {
  const struct {
    TFieldType type;
    std::int32_t size;
  } cases[] = {
      {TFieldType::ftString, 20}, {TFieldType::ftFixedChar, 20}, {TFieldType::ftWideString, 20},
      {TFieldType::ftBytes, 16},  {TFieldType::ftVarBytes, 16},  {TFieldType::ftBCD, 4},
      {TFieldType::ftArray, 10},  {TFieldType::ftGuid, 38},      {TFieldType::ftInteger, 0},
      {TFieldType::ftMemo, 0},    {TFieldType::ftDate, 0},
  };
  for (const auto& c : cases) {
    TFieldDef def;
    // The size is set before the type to show that SetDataType then replaces it with the type's
    // default.
    def.SetSize(0);
    def.SetDataType(c.type);
    EXPECT_EQ(def.Size(), c.size) << static_cast<int>(c.type);
  }
}

TEST(FieldDef, SizesAreCheckedAgainstTheType) {
  const struct {
    TFieldType type;
    std::int32_t size;
    bool allowed;
  } cases[] = {
      {TFieldType::ftString, 0, true},    {TFieldType::ftString, 1, true},    {TFieldType::ftString, 512, true},
      {TFieldType::ftString, 513, false}, {TFieldType::ftString, -1, false},  {TFieldType::ftGuid, 38, true},
      {TFieldType::ftVarBytes, 600, false}, {TFieldType::ftBCD, 32, true},  {TFieldType::ftBCD, 33, false},
      {TFieldType::ftInteger, 4, false},  {TFieldType::ftInteger, 0, true},   {TFieldType::ftUnknown, 99, true},
  };
  // ftString with 0 and ftUnknown with 99 are accepted because 0 and an unknown type skip the
  // check.
  for (const auto& c : cases) {
    TFieldDef def;
    def.SetDataType(c.type);
    if (c.allowed) {
      def.SetSize(c.size);
      EXPECT_EQ(def.Size(), c.size);
    } else {
      // A rejected size must raise EDatabaseError; reaching ADD_FAILURE means the size was stored.
      try {
        def.SetSize(c.size);
        ADD_FAILURE() << "size " << c.size << " of type " << static_cast<int>(c.type) << " was accepted";
      } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "項目の大きさが不正です");
      }
    }
  }
}

TEST(FieldDefs, FindDefinitionsByNameInAnyCase) {
  TFieldDefs defs;
  defs.Add("Level", TFieldType::ftString, 4);
  // The second Add gets field number 2, and passing true sets the required attribute bit.
  TFieldDef& hkin = defs.Add("HKin", TFieldType::ftInteger, 0, true);
  EXPECT_EQ(hkin.FieldNo(), 2);
  EXPECT_TRUE(hkin.Required());
  EXPECT_EQ(defs.IndexOf("hkin"), 1);
  EXPECT_EQ(&defs.Find("HKIN"), &hkin);
  EXPECT_EQ(defs.IndexOf("Basyo"), -1);
  EXPECT_THROW(defs.Find("Basyo"), EDatabaseError);
  // The rejected Add raises before appending, so Count stays at 2.
  EXPECT_THROW(defs.Add("Big", TFieldType::ftString, 513), EDatabaseError);
  EXPECT_EQ(defs.Count(), 2u);
}

}  // namespace
}  // namespace kura::platform
