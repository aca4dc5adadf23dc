/*
 * Tests turning storage field and index descriptors into component definitions and back. Each
 * check traces the mapping of types, subtypes, sizes and flags, and how texts are cut when a
 * definition becomes a descriptor.
 */
#include <gtest/gtest.h>

#include "components/kura_field_defs.h"
#include "components/kura_index_defs.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {

using platform::TFieldType;

// Builds a descriptor with only number, name, type, subtype and declared size set; the rest keep
// their defaults.
TFieldDescriptor Field(std::uint16_t number, std::string name, std::uint8_t type, std::uint8_t subtype = 0,
                       std::uint16_t size = 0) {
  TFieldDescriptor field;
  field.number = number;
  field.name = std::move(name);
  field.type = type;
  field.subtype = subtype;
  field.declaredSize = size;
  return field;
}

TEST(KuraFieldDefs, DescriptorsBecomeDefinitionsAndBack) {
  TFieldDescriptor fixed = Field(1, "Code", kTypeString, kSubtypeFixedChar, 10);
  fixed.required = true;
  fixed.description = "the code";
  fixed.defaultValue = "AA";
  fixed.charCase = kCharCaseUpper;
  // Marked required, yet the auto-increment definition made from it is not required, as checked
  // below.
  TFieldDescriptor counter = Field(3, "Serial", kTypeInteger, kSubtypeAutoInc);
  counter.required = true;
  TKuraFieldDefs defs;
  const TKuraFieldDef& code = AddFieldDefFromDescriptor(defs, fixed);
  const TKuraFieldDef& price = AddFieldDefFromDescriptor(defs, Field(2, "Price", kTypeFloat, kSubtypeCurrency));
  const TKuraFieldDef& serial = AddFieldDefFromDescriptor(defs, counter);
  EXPECT_EQ(code.DataType(), TFieldType::ftFixedChar);
  EXPECT_EQ(code.Size(), 10);
  EXPECT_TRUE(code.Required());
  EXPECT_EQ(code.CharCase(), TFieldCharCase::fcUpperCase);
  EXPECT_EQ(price.DataType(), TFieldType::ftCurrency);
  EXPECT_EQ(serial.DataType(), TFieldType::ftAutoInc);
  EXPECT_FALSE(serial.Required());
  EXPECT_EQ(serial.FieldNo(), 3);

  // Turned back, the fixed-char definition gives the string type with the fixed-char subtype, and
  // its size, flags and texts.
  const TFieldDescriptor back = FieldDescriptorOf(code, 1);
  EXPECT_EQ(back.type, kTypeString);
  EXPECT_EQ(back.subtype, kSubtypeFixedChar);
  EXPECT_EQ(back.declaredSize, 10);
  EXPECT_TRUE(back.required);
  EXPECT_EQ(back.description, "the code");
  EXPECT_EQ(back.defaultValue, "AA");
  EXPECT_EQ(back.charCase, kCharCaseUpper);
}

TEST(KuraFieldDefs, NewDescriptorsCutTheirTexts) {
  TKuraFieldDef def;
  def.SetName(std::string(70, 'N'));
  def.SetDataType(TFieldType::ftGuid);
  // The two-byte character would cross the description limit, so the whole character is cut and
  // only the 99 letters stay.
  def.SetDescription(std::string(99, 'd') + "\x83\x41");  // a double-byte character across the limit
  const TFieldDescriptor field = FieldDescriptorOf(def, 4);
  // A 70-character name is cut to 60; a GUID field gets a declared size of 38.
  EXPECT_EQ(field.name.size(), 60u);
  EXPECT_EQ(field.declaredSize, 38);
  EXPECT_EQ(field.description, std::string(99, 'd'));
  TKuraFieldDef bcd;
  bcd.SetDataType(TFieldType::ftBCD);
  bcd.SetSize(2);
  // A BCD definition's size becomes the descriptor's scale, with a declared size of 0.
  EXPECT_EQ(FieldDescriptorOf(bcd, 1).scale, 2);
  EXPECT_EQ(FieldDescriptorOf(bcd, 1).declaredSize, 0);
}

TEST(KuraIndexDefs, DefinitionsBecomeDescriptorsAndBack) {
  std::vector<TFieldDescriptor> fields = {Field(1, "Name", kTypeString, 0, 20), Field(2, "City", kTypeString, 0, 20)};
  // The fields are laid out before the index is described; the descriptor's key size is then
  // expected to be positive.
  LayoutRecord(fields);
  TKuraIndexDefs defs;
  // "name" matches the Name field ignoring case; RecordID is no field, so its number is -1. Being
  // listed as a descending field marks it and the whole index descending.
  TKuraIndexDef& def = defs.Add("ByName", "name;RecordID", platform::ixUnique, TIndexCompression::icFull, "RecordID");
  const TIndexDescriptor index = IndexDescriptorOf(def, fields);
  ASSERT_EQ(index.fieldCount, 2);
  EXPECT_EQ(index.fieldNumbers[0], 1);
  EXPECT_EQ(index.fieldNumbers[1], -1);
  EXPECT_FALSE(index.fieldDescending[0]);
  EXPECT_TRUE(index.fieldDescending[1]);
  EXPECT_TRUE(index.descending);
  EXPECT_TRUE(index.unique);
  EXPECT_EQ(index.Compression(), TIndexCompression::icFull);
  EXPECT_GT(index.keySize, 0);

  TKuraIndexDefs read;
  const TKuraIndexDef& back = AddIndexDefFromDescriptor(read, index, 1, fields);
  EXPECT_EQ(back.Name(), "ByName");
  // Read back, the field list takes the field's own spelling, "Name".
  EXPECT_EQ(back.Fields(), "Name;RecordID");
  EXPECT_EQ(back.DescFields(), "RecordID");
  EXPECT_EQ(back.Options(), platform::ixUnique | platform::ixDescending);
  EXPECT_EQ(back.Compression(), TIndexCompression::icFull);

  // The default primary index reads back as "<Primary>" on RecordID, primary and unique.
  const TKuraIndexDef& primary = AddIndexDefFromDescriptor(read, DefaultPrimaryIndexDescriptor(), 0, fields);
  EXPECT_EQ(primary.DisplayName(), "<Primary>");
  EXPECT_EQ(primary.Fields(), "RecordID");
  EXPECT_EQ(primary.Options(), platform::ixPrimary | platform::ixUnique);
}

}  // namespace
}  // namespace kura
