/*
 * Builds the expected data-file images for the format tests in two independent ways.
 * TExpectedBytes writes values at fixed offsets by hand, while TTableImage assembles a file
 * through the header encoder, the descriptor array encoder and the table cipher. The every-type
 * table is one constant list, and both the caller's definitions and the hand-laid descriptor bytes
 * are derived from it, so the two paths can be checked against each other.
 */
#include "engine/storage/formats/table_format_test_support.h"

#include <array>
#include <bit>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/common/md5.h"
#include "engine/storage/formats/file_prologue.h"
#include "engine/storage/formats/record_layout.h"

namespace kura::format_test {

// The low byte goes first, so 0x1234 with width 2 becomes 34 12. Bits above the width are dropped,
// and at() throws std::out_of_range past the end of the buffer.
void TExpectedBytes::PutUnsigned(std::size_t offset, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void TExpectedBytes::PutSigned(std::size_t offset, std::int64_t value, std::size_t width) {
  // The cast keeps the two's complement bits, so -1 with width 2 gives FF FF.
  PutUnsigned(offset, static_cast<std::uint64_t>(value), width);
}

void TExpectedBytes::PutDouble(std::size_t offset, double value) {
  // bit_cast copies the IEEE-754 bits of the double, which are then written as eight little-endian
  // bytes.
  PutUnsigned(offset, std::bit_cast<std::uint64_t>(value), 8);
}

void TExpectedBytes::PutShortString(std::size_t offset, std::string_view text) {
  bytes_.at(offset) = static_cast<std::uint8_t>(text.size());
  // The characters start right after the length byte, at offset + 1.
  for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(offset + 1 + i) = static_cast<std::uint8_t>(text[i]);
}

void TExpectedBytes::PutBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes_.at(offset + i) = bytes[i];
}

namespace {

// name, type, subtype, declared size, scale, physical size, offset.
constexpr std::array<TExpectedField, 21> kEveryTypeFields = {{
    {"Name", 1, 0, 20, 0, 21, 25},
    {"Code", 1, 31, 5, 0, 6, 47},
    {"Wide", 1, 32, 10, 0, 21, 54},
    {"Guid", 1, 50, 38, 0, 39, 76},
    {"Day", 2, 0, 0, 0, 4, 116},
    {"Data", 3, 0, 0, 0, 8, 121},
    {"Notes", 3, 22, 0, 0, 8, 130},
    {"Picture", 3, 26, 0, 0, 8, 139},
    {"Flag", 4, 0, 0, 0, 2, 148},
    {"Small", 5, 0, 0, 0, 2, 151},
    {"Count", 6, 0, 0, 0, 4, 154},
    {"Serial", 6, 29, 0, 0, 4, 159},
    {"Ratio", 7, 0, 0, 0, 8, 164},
    {"Price", 7, 21, 0, 0, 8, 173},
    {"Amount", 8, 0, 0, 2, 34, 182},
    {"Raw", 9, 0, 3, 0, 3, 217},
    {"Clock", 10, 0, 0, 0, 4, 221},
    {"Stamp", 11, 0, 0, 0, 8, 226},
    {"Unsigned", 12, 0, 0, 0, 2, 235},
    {"Varying", 15, 0, 7, 0, 7, 238},
    {"Big", 18, 0, 0, 0, 8, 246},
}};

}  // namespace

std::span<const TExpectedField> EveryTypeFields() { return kEveryTypeFields; }

std::vector<TFieldDescriptor> EveryTypeDefinitions() {
  std::vector<TFieldDescriptor> fields;
  for (const TExpectedField& expected : kEveryTypeFields) {
    // Numbering by the vector's current size gives 1 to 21 in table order. Physical size and
    // offset stay unset for the layout to fill in.
    fields.push_back(TFieldDescriptor{.number = static_cast<std::uint16_t>(fields.size() + 1),
                                      .name = std::string(expected.name),
                                      .type = expected.type,
                                      .subtype = expected.subtype,
                                      .declaredSize = expected.declaredSize,
                                      .scale = expected.scale});
  }
  return fields;
}

// Each value goes at its fixed offset in a zeroed 768-byte buffer, and bytes not set stay 0. The
// scale is written at both 168 and 171.
std::vector<std::uint8_t> ExpectedDescriptorBytes(std::uint16_t number, const TExpectedField& field) {
  TExpectedBytes bytes(768);
  bytes.PutUnsigned(0, number, 2);
  bytes.PutShortString(2, field.name);
  bytes.PutUnsigned(164, field.type, 1);
  bytes.PutUnsigned(165, field.subtype, 1);
  bytes.PutUnsigned(166, field.declaredSize, 2);
  bytes.PutUnsigned(168, field.scale, 1);
  bytes.PutUnsigned(169, field.physicalSize, 2);
  bytes.PutUnsigned(171, field.scale, 1);
  bytes.PutUnsigned(172, field.offset, 2);
  return bytes.Bytes();
}

// The header fills the first kFileHeaderSize bytes, and the descriptor array follows it.
std::vector<std::uint8_t> TTableImage::FileBytes() const {
  std::vector<std::uint8_t> bytes(kFileHeaderSize);
  EncodeDataFileHeader(header, std::span<std::uint8_t, kFileHeaderSize>(bytes.data(), kFileHeaderSize));
  const std::vector<std::uint8_t> descriptors = EncodeFieldDescriptorArray(fields, cipher);
  bytes.insert(bytes.end(), descriptors.begin(), descriptors.end());
  // The loop variable is a copy, so enciphering it leaves the stored slots plain.
  for (std::vector<std::uint8_t> slot : slots) {
    cipher.EncipherBuffer(slot);
    bytes.insert(bytes.end(), slot.begin(), slot.end());
  }
  return bytes;
}

void TTableImage::WriteFile(const std::string& path) const {
  const std::vector<std::uint8_t> bytes = FileBytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one test covers both opening
  // and writing.
  if (!file) throw std::runtime_error("cannot write " + path);
}

TTableImage NewTableImage(std::vector<TFieldDescriptor> definitions, std::string_view password) {
  TTableImage image{.fields = std::move(definitions)};
  // LayoutRecord fills the physical sizes and offsets into image.fields and yields the record size
  // and BLOB count for the header.
  const TRecordLayout layout = LayoutRecord(image.fields);
  image.header.prologue.signatureDigest = Md5(kDefaultEngineSignature);
  image.header.recordSize = static_cast<std::uint16_t>(layout.recordSize);
  image.header.fieldCount = static_cast<std::uint16_t>(image.fields.size());
  image.header.blobFieldCount = layout.blobFieldCount;
  image.header.indexPageSize = 1024;
  image.header.blobBlockSize = 512;
  // An empty password leaves the default cipher and an unencrypted header.
  if (!password.empty()) {
    image.cipher = TTableCipher(password);
    image.header.encrypted = true;
    image.header.passwordCheckValue = image.cipher.PasswordCheckValue();
  }
  return image;
}

}  // namespace kura::format_test
