/*
 * Tests reading a data file's start through a real file view. A two-field table image is written
 * to a temporary directory, opened read-only, and read back through ReadDataFileHeader,
 * TableCipherFor and ReadFieldDescriptors. The cases cover a plain table, an encrypted table read
 * with wrong and right passwords, and files refused for their version byte or for being too short
 * for the header or for the descriptors.
 */
#include "engine/storage/formats/data_file_reading.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;

class DataFileReadingTest : public ::testing::Test {
 protected:
  // The table "People": one String and one Integer field, two empty slots.
  void MakeImage(std::string_view password) {
    image_ = format_test::NewTableImage(
        {TFieldDescriptor{.number = 1, .name = "Name", .type = kTypeString, .declaredSize = 10},
         TFieldDescriptor{.number = 2, .name = "Age", .type = kTypeInteger}},
        password);
    // Two slots make nextSlot one more, 3. Each slot is a zeroed record of the image's record
    // size.
    image_.header.nextSlot = 3;
    image_.slots.assign(2, std::vector<std::uint8_t>(image_.header.recordSize));
  }

  // A read-only view of People.dat holding `bytes`.
  std::unique_ptr<TEngineFile> Open(const std::vector<std::uint8_t>& bytes) {
    // Each call overwrites People.dat, so one test can open several different images in turn.
    std::ofstream(directory_.File("People.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto file = services_.View(directory_.File("People.dat"));
    file->SetReadOnly(true);
    file->Open();
    return file;
  }

  TDataFileHeader ReadHeader(TEngineFile& file, std::string_view engineSignature = "KWQZRX_SIG") {
    return ReadDataFileHeader(file, services_.errors, Md5(engineSignature));
  }

  storage_test::TTempDirectory directory_;
  storage_test::TFileServices services_;
  format_test::TTableImage image_;
};

TEST_F(DataFileReadingTest, ReadsAndChecksAPlainTable) {
  MakeImage("");
  auto file = Open(image_.FileBytes());
  const TDataFileHeader header = ReadHeader(*file);
  EXPECT_EQ(header, image_.header);
  // A plain table ignores the password, so any text still yields an unencrypted cipher.
  const TTableCipher cipher = TableCipherFor(services_.errors, "People", header, "ignored");
  EXPECT_FALSE(cipher.Encrypted());
  const auto fields = ReadFieldDescriptors(*file, header, cipher);
  EXPECT_EQ(fields, image_.fields);
  CheckDataFileHeader(services_.errors, "People", header, fields, static_cast<std::uint64_t>(file->GetSize()));
}

TEST_F(DataFileReadingTest, AnEncryptedTablesHeaderReadsWithoutThePasswordItsFieldsDoNot) {
  MakeImage("secret");
  auto file = Open(image_.FileBytes());
  const TDataFileHeader header = ReadHeader(*file);
  EXPECT_EQ(header, image_.header);
  EXPECT_TRUE(header.encrypted);

  // The empty password and one that differs only in letter case both raise 10498, while "secret"
  // succeeds below.
  EXPECT_EQ(EngineCodeOf([&] { TableCipherFor(services_.errors, "People", header, ""); }), 10498);
  EXPECT_EQ(EngineCodeOf([&] { TableCipherFor(services_.errors, "People", header, "Secret"); }), 10498);
  // The header reads without a password, but the descriptors are enciphered, so a plain cipher
  // decodes them into different fields.
  EXPECT_NE(ReadFieldDescriptors(*file, header, TTableCipher()), image_.fields);
  EXPECT_EQ(ReadFieldDescriptors(*file, header, TableCipherFor(services_.errors, "People", header, "secret")),
            image_.fields);
}

TEST_F(DataFileReadingTest, ForeignAndShortFilesAreRefused) {
  MakeImage("");
  const std::vector<std::uint8_t> bytes = image_.FileBytes();
  {
    auto file = Open(bytes);
    EXPECT_EQ(EngineCodeOf([&] { ReadHeader(*file, "OTHER"); }), 0);  // the default signature opens anywhere
  }
  {
    std::vector<std::uint8_t> older = bytes;
    // Byte 8 is the byte the version check reads; the value 5 is refused with 12035.
    older[8] = 5;
    auto file = Open(older);
    EXPECT_EQ(EngineCodeOf([&] { ReadHeader(*file); }), 12035);
  }
  {
    // 600 bytes hold the whole header but not both descriptors after it. The header therefore
    // reads, and only the descriptor read raises 9217.
    auto file = Open({bytes.begin(), bytes.begin() + 600});
    const TDataFileHeader header = ReadHeader(*file);
    EXPECT_EQ(EngineCodeOf([&] { ReadFieldDescriptors(*file, header, TTableCipher()); }), 9217);
  }
  {
    // 100 bytes cannot hold the 512-byte header, so even the header read fails.
    auto file = Open({bytes.begin(), bytes.begin() + 100});
    EXPECT_EQ(EngineCodeOf([&] { ReadHeader(*file); }), 9217);
  }
}

}  // namespace
}  // namespace kura
