/*
 * Tests CheckTableCreation by starting each case from a valid "People" definition, applying one
 * change and comparing the engine error code raised, with 0 meaning no error. Cases that change
 * two things at once fix the order of the checks, because only the code of the check that runs
 * first is expected. Further tests pin the wording of the messages and show how a passing check
 * completes the parameters and returns the record layout.
 */
#include "engine/storage/formats/table_creation_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// Members not passed keep the descriptor's defaults; a declaredSize of 0 suits types that take no
// size, such as Date and BLOB.
TFieldDescriptor Field(std::uint16_t number, std::string name, std::uint8_t type, std::uint16_t declaredSize = 0) {
  return TFieldDescriptor{.number = number, .name = std::move(name), .type = type, .declaredSize = declaredSize};
}

// A valid definition of the table "People".
TTableCreationParameters PeopleParameters() {
  // The "valid" case shows this passes every check: locale 0, no encryption, sizes already
  // multiples of 8 within range, and three fields numbered 1 to 3, one of them a BLOB.
  return TTableCreationParameters{
      .indexPageSize = 4096,
      .blobBlockSize = 512,
      .fields = {Field(1, "Name", kTypeString, 20), Field(2, "Born", kTypeDate), Field(3, "Notes", kTypeBlob)},
  };
}

// A code of 0 with an empty message means CheckTableCreation returned without raising.
struct TOutcome {
  std::uint16_t code = 0;
  std::string message;
};

// Only EKuraEngineError is caught, so any other exception fails the test. The returned layout is
// dropped because these cases look at the error alone.
TOutcome Check(TTableCreationParameters& parameters) {
  TEngineErrors errors;
  try {
    CheckTableCreation(errors, "People", parameters);
  } catch (const EKuraEngineError& error) {
    return TOutcome{error.EngineCode(), error.what()};
  }
  return {};
}

struct TCase {
  std::string label;
  std::function<void(TTableCreationParameters&)> change;
  std::uint16_t code;
};

void RunCases(const std::vector<TCase>& cases) {
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    // Each case works on its own fresh copy, so no change carries over to the next case.
    TTableCreationParameters parameters = PeopleParameters();
    testCase.change(parameters);
    EXPECT_EQ(Check(parameters).code, testCase.code);
  }
}

// Rounding works as follows: 1017 rounds up to 1024, the smallest page size; 1016 is already a
// multiple of 8 and stays below it; 16385 becomes 16392, above 16384. Block sizes go the same way:
// 57 becomes 64, 56 stays too small and 65537 becomes 65544. Thirty-one secondary indexes exceed
// the limit of 30 and share code 9487 with the page size.
TEST(TableCreationCheckTest, TableParametersInTheirOrder) {
  RunCases({
      {"valid", [](auto&) {}, 0},
      {"encrypted without password", [](auto& p) { p.encrypted = true; }, 10015},
      {"password of blanks",
       [](auto& p) {
         p.encrypted = true;
         p.password = "   ";
       },
       10015},
      {"password of 129 characters",
       [](auto& p) {
         p.encrypted = true;
         // One character over kMaxPasswordLength.
         p.password = std::string(129, 'x');
       },
       10015},
      {"password of 128 characters and blanks",
       [](auto& p) {
         p.encrypted = true;
         // The password is 130 characters long, but the blanks are not counted, so 128 remain and
         // it passes.
         p.password = " " + std::string(128, 'x') + " ";
       },
       0},
      {"plain table ignores the password", [](auto& p) { p.password = std::string(200, 'x'); }, 0},
      {"locale not installed", [](auto& p) { p.localeID = 0x9999; }, 15878},
      {"password before locale",
       [](auto& p) {
         p.encrypted = true;
         // The missing password fails with 10015 before the rejected locale ID is looked at.
         p.localeID = 0x9999;
       },
       10015},
      {"no fields", [](auto& p) { p.fields.clear(); }, 9492},
      {"1025 fields", [](auto& p) { p.fields.resize(1025); }, 9492},
      {"locale before field count",
       [](auto& p) {
         p.localeID = 0x9999;
         p.fields.clear();
       },
       15878},
      {"page size 1017 rounds up to 1024", [](auto& p) { p.indexPageSize = 1017; }, 0},
      {"page size 1016", [](auto& p) { p.indexPageSize = 1016; }, 9487},
      {"page size 16385", [](auto& p) { p.indexPageSize = 16385; }, 9487},
      {"31 secondary indexes", [](auto& p) { p.secondaryIndexCount = 31; }, 9487},
      {"field count before page size",
       [](auto& p) {
         p.fields.clear();
         // A page size of 0 would fail as well, but the empty field list is caught first.
         p.indexPageSize = 0;
       },
       9492},
      {"block size 57 rounds up to 64", [](auto& p) { p.blobBlockSize = 57; }, 0},
      {"block size 56", [](auto& p) { p.blobBlockSize = 56; }, 9498},
      {"block size 65537", [](auto& p) { p.blobBlockSize = 65537; }, 9498},
      {"page size before block size",
       [](auto& p) {
         p.indexPageSize = 0;
         // Both sizes round to 0 and fail, and the page size is checked first.
         p.blobBlockSize = 0;
       },
       9487},
  });
}

TEST(TableCreationCheckTest, FieldsInFieldOrderAndTheirChecksInOrder) {
  // Names are trimmed and compared without letter case, so " NAME" clashes with "Name". A leading
  // digit is refused, while a name whose first byte lies outside ASCII passes. After trimming, 60
  // characters are allowed and 61 are not.
  RunCases({
      {"blank name", [](auto& p) { p.fields[1].name = "  "; }, 10038},
      {"digit first", [](auto& p) { p.fields[1].name = "2nd"; }, 10038},
      {"61 characters", [](auto& p) { p.fields[1].name = std::string(61, 'B'); }, 10038},
      {"60 characters and blanks", [](auto& p) { p.fields[1].name = "  " + std::string(60, 'B') + " "; }, 0},
      {"reserved name", [](auto& p) { p.fields[1].name = "recordHASH"; }, 10038},
      {"duplicate name", [](auto& p) { p.fields[1].name = " NAME"; }, 10038},
      {"cp932 first byte", [](auto& p) { p.fields[1].name = "\x90\xb6\x94\x4e"; }, 0},
      {"duplicate number", [](auto& p) { p.fields[2].number = 1; }, 10000},
      {"number beyond the fields", [](auto& p) { p.fields[2].number = 4; }, 10000},
      {"type 0", [](auto& p) { p.fields[1].type = 0; }, 10000},
      {"unknown subtype", [](auto& p) { p.fields[1].subtype = kSubtypeAutoInc; }, 10000},
      {"String of size 0", [](auto& p) { p.fields[0].declaredSize = 0; }, 10000},
      {"String of size 513", [](auto& p) { p.fields[0].declaredSize = 513; }, 10000},
      {"wide string of size 257",
       [](auto& p) {
         p.fields[0].subtype = kSubtypeWideString;
         // A wide String is refused at 257, while a plain String is refused only at 513.
         p.fields[0].declaredSize = 257;
       },
       10000},
      {"Bytes of size 0", [](auto& p) { p.fields[0] = Field(1, "Raw", kTypeBytes, 0); }, 10000},
      {"VarBytes of size 512", [](auto& p) { p.fields[0] = Field(1, "Raw", kTypeVarBytes, 512); }, 0},
      {"computed column", [](auto& p) { p.fields[1].computed = true; }, 10000},
      {"name before definition",
       [](auto& p) {
         p.fields[1].name = "";
         // Both the name and the type are bad, and the name is checked first, so 10038 is
         // expected.
         p.fields[1].type = 0;
       },
       10038},
      {"minimum not a date", [](auto& p) { p.fields[1].minValue = "31.12.2009"; }, 10006},
      {"default naming the current date", [](auto& p) { p.fields[1].defaultValue = "CURRENT_DATE"; }, 0},
      {"default naming the current time", [](auto& p) { p.fields[1].defaultValue = "CURRENT_TIME"; }, 10006},
      {"maximum naming the current date", [](auto& p) { p.fields[1].maxValue = "CURRENT_DATE"; }, 10006},
      {"definition before constants",
       [](auto& p) {
         p.fields[1].type = 0;
         // The bad type stops the field with 10000 before its minimum is parsed.
         p.fields[1].minValue = "x";
       },
       10000},
      {"compression 9 on a BLOB", [](auto& p) { p.fields[2].compression = 9; }, 0},
      {"compression 10 on a BLOB", [](auto& p) { p.fields[2].compression = 10; }, 10000},
      {"compression on a String", [](auto& p) { p.fields[0].compression = 1; }, 10000},
      {"constants before compression",
       [](auto& p) {
         p.fields[0].compression = 1;
         p.fields[1].minValue = "x";
       },
       10000},
      {"earlier field first",
       [](auto& p) {
         // Field 0 passes. Field 1 fails with 10006 on its Date default, so the empty name of
         // field 2 is never reached.
         p.fields[0].minValue = "x";  // any text is a String constant
         p.fields[1].defaultValue = "x";
         p.fields[2].name = "";
       },
       10006},
  });
}

TEST(TableCreationCheckTest, RecordSizeAndBlobCountLast) {
  RunCases({
      {"record of 65824 bytes",
       [](auto& p) {
         p.fields.clear();
         // Each String of 512 takes 513 bytes plus a presence byte, 514 in all, so the slots end
         // at 25 + 128 × 514 = 65817, more than a record may hold.
         for (std::uint16_t n = 1; n <= 128; ++n) p.fields.push_back(Field(n, "S" + std::to_string(n), kTypeString, 512));
       },
       9477},
      {"record of 65512 bytes",
       [](auto& p) {
         p.fields.clear();
         for (std::uint16_t n = 1; n <= 127; ++n) p.fields.push_back(Field(n, "S" + std::to_string(n), kTypeString, 512));
         p.fields.push_back(Field(128, "Last", kTypeString, 201));  // 25 + 127 x 514 + 203 = 65506
       },
       0},
      {"129 BLOB fields",
       [](auto& p) {
         p.fields.clear();
         // The 129 BLOB slots need only 25 + 129 × 9 = 1186 bytes, so the BLOB count fails rather
         // than the record size, and its code is shared with the block size.
         for (std::uint16_t n = 1; n <= 129; ++n) p.fields.push_back(Field(n, "B" + std::to_string(n), kTypeBlob));
       },
       9498},
  });
}

// The parameters are reset before each message so that only one thing is wrong at a time. The name
// error quotes the rejected name itself, while the definition and constant errors quote the
// field's stored name.
TEST(TableCreationCheckTest, MessagesNameTheFieldAndTheTable) {
  TTableCreationParameters parameters = PeopleParameters();
  parameters.fields[1].name = "2nd";
  EXPECT_EQ(Check(parameters).message,
            "Kura Engine Error # 10038 Invalid or duplicate field name '2nd' specified for the table 'People'");
  parameters = PeopleParameters();
  parameters.fields[1].type = 0;
  EXPECT_EQ(Check(parameters).message,
            "Kura Engine Error # 10000 Invalid field definition specified for the field 'Born' in the table 'People'");
  parameters = PeopleParameters();
  parameters.fields[1].minValue = "x";
  EXPECT_EQ(Check(parameters).message,
            "Kura Engine Error # 10006 Invalid default expression or min/max constraint specified for the field "
            "'Born' in the table 'People'");
  parameters = PeopleParameters();
  parameters.encrypted = true;
  // No field is involved, so the password message names only the table.
  EXPECT_EQ(Check(parameters).message, "Kura Engine Error # 10015 Password provided for the table 'People' is invalid");
}

// The fields arrive out of number order, one name padded with blanks and an Integer given a
// declared size and scale; the check sorts, trims and clears them. Each slot then takes a presence
// byte plus its physical size: Count 25 + 1 + 4 = 30 for Name, 30 + 1 + 6 = 37 for Price, and 37 +
// 1 + 34 = 72 gives the record size.
TEST(TableCreationCheckTest, CompletesTheDefinition) {
  TTableCreationParameters parameters = PeopleParameters();
  parameters.indexPageSize = 1017;
  parameters.blobBlockSize = 57;
  parameters.fields = {Field(3, " Price ", kTypeBcd), Field(1, "Count", kTypeInteger, 9), Field(2, "Name", kTypeString, 5)};
  parameters.fields[0].scale = 2;
  parameters.fields[1].scale = 3;
  // The lambda keeps the error collector local to the call.
  const TRecordLayout layout = [&] {
    TEngineErrors errors;
    return CheckTableCreation(errors, "People", parameters);
  }();
  EXPECT_EQ(parameters.indexPageSize, 1024u);
  EXPECT_EQ(parameters.blobBlockSize, 64u);
  ASSERT_EQ(parameters.fields.size(), 3u);
  EXPECT_EQ(parameters.fields[0].name, "Count");
  EXPECT_EQ(parameters.fields[0].declaredSize, 0);
  // Integer is not BCD, so its scale of 3 is dropped, while Price, a BCD field, keeps its scale of
  // 2.
  EXPECT_EQ(parameters.fields[0].scale, 0);
  EXPECT_EQ(parameters.fields[0].offset, 25);
  EXPECT_EQ(parameters.fields[1].offset, 30);
  EXPECT_EQ(parameters.fields[2].name, "Price");
  EXPECT_EQ(parameters.fields[2].scale, 2);
  EXPECT_EQ(parameters.fields[2].physicalSize, 34);
  EXPECT_EQ(parameters.fields[2].offset, 37);
  EXPECT_EQ(layout, (TRecordLayout{.recordSize = 72, .blobFieldCount = 0}));
}

}  // namespace
}  // namespace kura
