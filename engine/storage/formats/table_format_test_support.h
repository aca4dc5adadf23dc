#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/table_cipher.h"

// Expected file images for the table-format tests, written byte by byte from the layout
// tables without the codecs under test.
namespace kura::format_test {

class TExpectedBytes {
 public:
  explicit TExpectedBytes(std::size_t size) : bytes_(size) {}

  // Little-endian, `width` bytes.
  void PutUnsigned(std::size_t offset, std::uint64_t value, std::size_t width);
  void PutSigned(std::size_t offset, std::int64_t value, std::size_t width);
  void PutDouble(std::size_t offset, double value);
  // A length byte, then the characters.
  void PutShortString(std::size_t offset, std::string_view text);
  void PutBytes(std::size_t offset, std::span<const std::uint8_t> bytes);

  std::vector<std::uint8_t>& Bytes() noexcept { return bytes_; }
  std::span<std::uint8_t> Range(std::size_t offset, std::size_t length) {
    return std::span(bytes_).subspan(offset, length);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A field of the every-type table with its physical size and record offset worked out
// by hand: the slots start at 25, each takes a presence byte plus its physical size.
struct TExpectedField {
  std::string_view name;
  std::uint8_t type;
  std::uint8_t subtype;
  std::uint16_t declaredSize;
  std::uint8_t scale;
  std::uint16_t physicalSize;
  std::uint16_t offset;
};

// One field of every type; the last slot ends at 255, so records are 256 bytes.
std::span<const TExpectedField> EveryTypeFields();
inline constexpr std::uint16_t kEveryTypeRecordSize = 256;
inline constexpr std::uint16_t kEveryTypeBlobFieldCount = 3;

// The descriptors as a caller defines them (number, name, type, sizes), before the
// record layout fills in physical sizes and offsets.
std::vector<TFieldDescriptor> EveryTypeDefinitions();

// The descriptor as stored (768 bytes), laid out by hand.
std::vector<std::uint8_t> ExpectedDescriptorBytes(std::uint16_t number, const TExpectedField& field);

// A table as table creation would write it, made with the codecs: the definitions laid
// out, a header for them (default signature, index pages of 1024 bytes, BLOB blocks of
// 512) and no records yet; a password makes it encrypted.
struct TTableImage {
  TDataFileHeader header{};
  std::vector<TFieldDescriptor> fields{};
  // Plain record slots, record-size bytes each.
  std::vector<std::vector<std::uint8_t>> slots{};
  TTableCipher cipher{};

  // The data file: header, descriptors and slots, each buffer through the cipher.
  std::vector<std::uint8_t> FileBytes() const;
  // Writes FileBytes() to `path`.
  void WriteFile(const std::string& path) const;
};

TTableImage NewTableImage(std::vector<TFieldDescriptor> definitions, std::string_view password = "");

}  // namespace kura::format_test
