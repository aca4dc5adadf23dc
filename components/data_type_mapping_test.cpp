/*
 * Tests the type mapping with tables of cases in each direction and a round trip over every
 * framework type number. The round trip skips types whose engine pair FindFieldType does not know,
 * and it accepts a different type on return only when both types are blob types.
 */
#include "components/data_type_mapping.h"

#include <gtest/gtest.h>

#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

using platform::TFieldType;

TEST(DataTypeMapping, EngineTypesBecomeFrameworkTypes) {
  const struct {
    std::uint8_t type;
    std::uint8_t subtype;
    TFrameworkFieldType expected;
  } cases[] = {
      {1, 0, {TFieldType::ftString, 30}},    {1, 31, {TFieldType::ftFixedChar, 30}},
      {1, 32, {TFieldType::ftWideString, 30}}, {1, 50, {TFieldType::ftGuid, 30}},
      {2, 0, {TFieldType::ftDate}},          {3, 22, {TFieldType::ftMemo}},
      {3, 24, {TFieldType::ftMemo}},         {3, 33, {TFieldType::ftMemo}},
      {3, 26, {TFieldType::ftGraphic}},      {3, 0, {TFieldType::ftBlob}},
      {3, 99, {TFieldType::ftBlob}},         {4, 0, {TFieldType::ftBoolean}},
      {5, 0, {TFieldType::ftSmallint}},      {6, 0, {TFieldType::ftInteger}},
      {6, 29, {TFieldType::ftAutoInc}},      {7, 0, {TFieldType::ftFloat}},
      {7, 21, {TFieldType::ftCurrency}},     {8, 0, {TFieldType::ftBCD, 2}},
      {9, 0, {TFieldType::ftBytes, 30}},     {9, 31, {TFieldType::ftFixedChar, 30}},
      {10, 0, {TFieldType::ftTime}},         {11, 0, {TFieldType::ftDateTime}},
      {12, 0, {TFieldType::ftWord}},         {13, 0, {TFieldType::ftInteger}},
      {15, 0, {TFieldType::ftVarBytes, 30}}, {15, 50, {TFieldType::ftGuid, 30}},
      {18, 0, {TFieldType::ftLargeint}},     {19, 0, {TFieldType::ftLargeint}},
      {20, 0, {TFieldType::ftADT}},          {21, 0, {TFieldType::ftArray}},
      {22, 0, {TFieldType::ftReference}},    {23, 0, {TFieldType::ftDataSet}},
      {0, 0, {}},                            {14, 0, {}},
      {16, 0, {}},                           {17, 0, {}},
      {24, 0, {}},
  };
  // The streamed type/subtype pair names the failing case; the casts print the codes as numbers
  // and not as characters.
  for (const auto& c : cases) {
    EXPECT_EQ(FrameworkTypeOf(c.type, c.subtype, 30, 2), c.expected) << int(c.type) << "/" << int(c.subtype);
  }
}

TEST(DataTypeMapping, FrameworkTypesBecomeEngineTypes) {
  const struct {
    TFieldType type;
    TEngineFieldType expected;
  } cases[] = {
      {TFieldType::ftString, {1, 0}},      {TFieldType::ftSmallint, {5, 0}},   {TFieldType::ftInteger, {6, 0}},
      {TFieldType::ftWord, {12, 0}},       {TFieldType::ftBoolean, {4, 0}},    {TFieldType::ftFloat, {7, 0}},
      {TFieldType::ftCurrency, {7, 21}},   {TFieldType::ftBCD, {8, 0}},        {TFieldType::ftDate, {2, 0}},
      {TFieldType::ftTime, {10, 0}},       {TFieldType::ftDateTime, {11, 0}},  {TFieldType::ftBytes, {9, 0}},
      {TFieldType::ftVarBytes, {15, 0}},   {TFieldType::ftAutoInc, {6, 29}},   {TFieldType::ftBlob, {3, 0}},
      {TFieldType::ftMemo, {3, 22}},       {TFieldType::ftGraphic, {3, 26}},   {TFieldType::ftFmtMemo, {3, 22}},
      {TFieldType::ftParadoxOle, {3, 0}},  {TFieldType::ftDBaseOle, {3, 0}},   {TFieldType::ftTypedBinary, {3, 0}},
      {TFieldType::ftOraBlob, {3, 0}},     {TFieldType::ftOraClob, {3, 0}},    {TFieldType::ftCursor, {17, 0}},
      {TFieldType::ftFixedChar, {1, 31}},  {TFieldType::ftWideString, {1, 32}}, {TFieldType::ftLargeint, {18, 0}},
      {TFieldType::ftADT, {20, 0}},        {TFieldType::ftArray, {21, 0}},     {TFieldType::ftReference, {22, 0}},
      {TFieldType::ftDataSet, {23, 0}},    {TFieldType::ftGuid, {1, 50}},      {TFieldType::ftUnknown, {}},
      {TFieldType::ftVariant, {}},         {TFieldType::ftInterface, {}},      {TFieldType::ftIDispatch, {}},
      {TFieldType::ftTimeStamp, {}},       {TFieldType::ftFMTBcd, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineTypeOf(c.type), c.expected) << int(c.type);
}

TEST(DataTypeMapping, EveryStoredFieldTypeComesBackAsItWent) {
  for (int number = 0; number < platform::kFieldTypeCount; ++number) {
    const auto type = static_cast<TFieldType>(number);
    const TEngineFieldType engine = EngineTypeOf(type);
    // FindFieldType returns null when no engine field has this type and subtype, so types with no
    // counterpart, such as ftUnknown's {0, 0}, are skipped.
    if (FindFieldType(engine.type, engine.subtype) == nullptr) continue;  // no engine field of this kind
    // Only the type is compared; the size and scale passed here play no part in the result.
    const TFieldType back = FrameworkTypeOf(engine.type, engine.subtype, 10, 0).type;
    // Allows the aliases EngineTypeOf creates: ftFmtMemo comes back as ftMemo and ftParadoxOle as
    // ftBlob, both blob types.
    const bool blobAlias = platform::IsBlobFieldType(type) && platform::IsBlobFieldType(back);
    EXPECT_TRUE(back == type || blobAlias) << number;
  }
}

}  // namespace
}  // namespace kura
