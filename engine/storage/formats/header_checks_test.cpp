/*
 * Drives the header checks with a small valid table and one change per case, comparing the engine
 * code raised (0 when none) and, in some cases, the message. Each case starts from a fresh
 * TCheckedTable and TEngineErrors, so changes never accumulate; further tests show the order of
 * checks, the field-count limit and the range of the BLOB free head.
 */
#include "engine/storage/formats/header_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

// Code 0 and an empty message stand for an action that raised nothing.
struct TRaised {
  std::uint16_t code = 0;
  std::string message;
};

// Only engine errors are caught, so any other exception escapes and fails the test.
TRaised RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKuraEngineError& error) {
    return TRaised{error.EngineCode(), error.what()};
  }
  return {};
}

// A valid table "People" of three fields and three record slots, with its file length.
struct TCheckedTable {
  format_test::TTableImage image = format_test::NewTableImage({
      TFieldDescriptor{.number = 1, .name = "Name", .type = kTypeString, .declaredSize = 20},
      TFieldDescriptor{.number = 2, .name = "Born", .type = kTypeDate, .minValue = "1900-01-01"},
      TFieldDescriptor{.number = 3, .name = "Photo", .type = kTypeBlob, .subtype = kSubtypeGraphic},
  });
  // The 512-byte header, three 768-byte descriptors and three record slots of 64 bytes.
  std::uint64_t fileLength = 512 + 3 * 768 + 3 * 64;

  TCheckedTable() {
    // Three slots make the next slot 4; the free-chain head 2 lies within them.
    image.header.nextSlot = 4;
    image.header.firstFreeSlot = 2;
  }
};

TEST(DataHeaderCheckTest, RefusesEveryInconsistencyWithHeaderCorruptThenChecksTheLocale) {
  struct TCase {
    std::string label;
    std::function<void(TCheckedTable&)> change;
    std::uint16_t code;
  };
  // Boundaries covered: names of 60 and 61 characters, an empty or space-led name, a high first
  // byte, String sizes 0 and 513, and the free head on the last slot or one past it.
  const std::vector<TCase> cases = {
      {"valid", [](TCheckedTable&) {}, 0},
      {"blank name", [](TCheckedTable& t) { t.image.fields[0].name = ""; }, 8961},
      {"name of blanks", [](TCheckedTable& t) { t.image.fields[0].name = "   "; }, 8961},
      {"bad first character", [](TCheckedTable& t) { t.image.fields[0].name = "1st"; }, 8961},
      {"name of 61 characters", [](TCheckedTable& t) { t.image.fields[0].name = std::string(61, 'N'); }, 8961},
      {"name of 60 characters", [](TCheckedTable& t) { t.image.fields[0].name = std::string(60, 'N'); }, 0},
      {"name beginning with a cp932 byte", [](TCheckedTable& t) { t.image.fields[0].name = "\x96\xbc"; }, 0},
      {"duplicate name in another case", [](TCheckedTable& t) { t.image.fields[2].name = "nAME"; }, 8961},
      {"number not its position", [](TCheckedTable& t) { t.image.fields[1].number = 3; }, 8961},
      {"String of size 0", [](TCheckedTable& t) { t.image.fields[0].declaredSize = 0; }, 8961},
      {"String of size 513", [](TCheckedTable& t) { t.image.fields[0].declaredSize = 513; }, 8961},
      {"Date with a declared size", [](TCheckedTable& t) { t.image.fields[1].declaredSize = 4; }, 8961},
      {"scale on a Date", [](TCheckedTable& t) { t.image.fields[1].scale = 2; }, 8961},
      {"unknown type", [](TCheckedTable& t) { t.image.fields[1].type = 13; }, 8961},
      {"unknown subtype", [](TCheckedTable& t) { t.image.fields[1].subtype = kSubtypeMemo; }, 8961},
      {"minimum not a date", [](TCheckedTable& t) { t.image.fields[1].minValue = "31.12.2009"; }, 8961},
      {"default not a date", [](TCheckedTable& t) { t.image.fields[1].defaultValue = "CURRENT_TIME"; }, 8961},
      {"physical size", [](TCheckedTable& t) { t.image.fields[2].physicalSize = 200; }, 8961},
      {"offset", [](TCheckedTable& t) { t.image.fields[1].offset = 48; }, 8961},
      {"record size", [](TCheckedTable& t) { t.image.header.recordSize = 48; }, 8961},
      {"BLOB field count", [](TCheckedTable& t) { t.image.header.blobFieldCount = 0; }, 8961},
      {"BLOB block size", [](TCheckedTable& t) { t.image.header.blobBlockSize = 100; }, 8961},
      {"index page size", [](TCheckedTable& t) { t.image.header.indexPageSize = 512; }, 8961},
      {"field count", [](TCheckedTable& t) { t.image.header.fieldCount = 2; }, 8961},
      {"partial record", [](TCheckedTable& t) { t.fileLength += 5; }, 8961},
      {"next slot", [](TCheckedTable& t) { t.image.header.nextSlot = 3; }, 8961},
      {"free head beyond the slots", [](TCheckedTable& t) { t.image.header.firstFreeSlot = 4; }, 8961},
      {"free head on the last slot", [](TCheckedTable& t) { t.image.header.firstFreeSlot = 3; }, 0},
      {"no slots at all",
       [](TCheckedTable& t) {
         // The file ends right after the descriptors, so there are no slots; next slot 1 with free
         // head 0 is the only consistent state.
         t.fileLength = 512 + 3 * 768;
         t.image.header.nextSlot = 1;
         t.image.header.firstFreeSlot = 0;
       },
       0},
      {"slots claimed without any",
       [](TCheckedTable& t) {
         // With no bytes past the descriptors the slot count is 0 however large nextSlot is, so
         // any next slot other than 1 is refused.
         t.fileLength = 512 + 3 * 768;
         t.image.header.nextSlot = 1000000;
       },
       8961},
      {"installed locale", [](TCheckedTable& t) { t.image.header.localeID = 0x0411; }, 0},
      {"unknown locale", [](TCheckedTable& t) { t.image.header.localeID = 0x9999; }, 15878},
      {"corrupt before locale",
       [](TCheckedTable& t) {
         // Both a corruption and an unknown locale: 8961 is reported because the locale is checked
         // last.
         t.image.header.localeID = 0x9999;
         t.fileLength += 1;
       },
       8961},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    TCheckedTable table;
    testCase.change(table);
    TEngineErrors errors;
    EXPECT_EQ(RaisedBy([&] {
                CheckDataFileHeader(errors, "People", table.image.header, table.image.fields, table.fileLength);
              }).code,
              testCase.code);
  }
}

// Messages carry the code and the table name in quotes.
TEST(DataHeaderCheckTest, ErrorsNameTheTable) {
  TCheckedTable table;
  table.fileLength += 5;
  TEngineErrors errors;
  EXPECT_EQ(RaisedBy([&] {
              CheckDataFileHeader(errors, "People", table.image.header, table.image.fields, table.fileLength);
            }).message,
            "Kura Engine Error # 8961 Header information corrupt in the table 'People'");
  // Reassignment restores the valid table before the second change.
  table = TCheckedTable();
  table.image.header.localeID = 0x9999;
  EXPECT_EQ(RaisedBy([&] {
              CheckDataFileHeader(errors, "People", table.image.header, table.image.fields, table.fileLength);
            }).message,
            "Kura Engine Error # 15878 The locale support for the table 'People' is not available or installed");
}

TEST(FileIdentityCheckTest, VersionAndSignatureOfEveryOpen) {
  struct TCase {
    std::string label;
    std::uint8_t version;
    std::string fileSignature;
    std::string engineSignature;
    std::uint16_t code;
    std::string message;
  };
  // A file signature must match the engine's own or the default; the default engine refuses a file
  // under a custom signature, while a custom engine still opens files under the default.
  const std::vector<TCase> cases = {
      {"current", 6, "KWQZRX_SIG", "KWQZRX_SIG", 0, ""},
      {"older version", 5, "KWQZRX_SIG", "KWQZRX_SIG", 12035,
       "Kura Engine Error # 12035 The table 'People' is not the correct version"},
      {"oldest version", 0, "KWQZRX_SIG", "KWQZRX_SIG", 12035, ""},
      {"newer version", 7, "KWQZRX_SIG", "KWQZRX_SIG", 12036,
       "Kura Engine Error # 12036 The table or backup file 'People' is not valid"},
      {"garbage version", 255, "KWQZRX_SIG", "KWQZRX_SIG", 12036, ""},
      {"foreign signature", 6, "OTHER_SIG", "KWQZRX_SIG", 12036,
       "Kura Engine Error # 12036 The table or backup file 'People' is not valid"},
      {"custom file, default engine", 6, "MY_SIG", "KWQZRX_SIG", 12036, ""},
      {"custom file, same engine", 6, "MY_SIG", "MY_SIG", 0, ""},
      {"default file, custom engine", 6, "KWQZRX_SIG", "MY_SIG", 0, ""},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    // Only version and digest matter here; the change counter stays 0.
    const TFilePrologue prologue{.version = testCase.version, .signatureDigest = Md5(testCase.fileSignature)};
    TEngineErrors errors;
    const TRaised raised =
        RaisedBy([&] { CheckFileIdentity(errors, "People", prologue, Md5(testCase.engineSignature)); });
    EXPECT_EQ(raised.code, testCase.code);
    // Messages are compared only where the case gives one.
    if (!testCase.message.empty()) {
      EXPECT_EQ(raised.message, testCase.message);
    }
  }
}

TEST(FileIdentityCheckTest, DataFilesHaveAtMost1024Fields) {
  TDataFileHeader header;
  header.prologue.signatureDigest = Md5("KWQZRX_SIG");
  // The limit is inclusive: 1024 passes, 1025 raises 8961.
  header.fieldCount = 1024;
  TEngineErrors errors;
  EXPECT_EQ(RaisedBy([&] { CheckDataFileIdentity(errors, "People", header, Md5("KWQZRX_SIG")); }).code, 0);
  header.fieldCount = 1025;
  EXPECT_EQ(RaisedBy([&] { CheckDataFileIdentity(errors, "People", header, Md5("KWQZRX_SIG")); }).code, 8961);
  header.prologue.version = 5;  // the version is checked first
  EXPECT_EQ(RaisedBy([&] { CheckDataFileIdentity(errors, "People", header, Md5("KWQZRX_SIG")); }).code, 12035);
}

TEST(BlobHeaderCheckTest, FreeHeadMustBeABlockOfTheFile) {
  struct TCase {
    std::uint32_t firstFreeBlock;
    std::uint32_t nextBlock;
    std::uint16_t code;
  };
  // nextBlock counts one past the last block: with 1 there are no blocks and only head 0 passes,
  // with 4 heads up to 3 pass, and 0xFFFFFFFF turns negative in the signed cast and fails.
  const std::vector<TCase> cases = {
      {0, 1, 0}, {1, 1, 8961}, {3, 4, 0}, {4, 4, 8961}, {0xFFFFFFFF, 4, 8961},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testing::Message() << testCase.firstFreeBlock << " of " << testCase.nextBlock);
    const TBlobFileHeader header{.firstFreeBlock = testCase.firstFreeBlock, .nextBlock = testCase.nextBlock};
    TEngineErrors errors;
    EXPECT_EQ(RaisedBy([&] { CheckBlobFileHeader(errors, "People", header); }).code, testCase.code);
  }
}

}  // namespace
}  // namespace kura
