/*
 * Reads the start of an open data file, its header and its field descriptors, and picks the cipher
 * for the file's buffers. Both reads go through ReadAt, which holds the file's I/O lock across the
 * seek and the read after it, so the pair happens as one step. The header is identity-checked
 * before it is returned. Reading the descriptors needs that header's field count and the cipher
 * chosen by TableCipherFor.
 */
#include "engine/storage/formats/data_file_reading.h"

#include <array>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/header_checks.h"

namespace kura {
namespace {

// Holds the shared file's I/O lock across a seek and the read after it.
class TFileIOScope {
 public:
  explicit TFileIOScope(TEngineFile& file) : file_(file) { file_.EnterIO(); }
  ~TFileIOScope() { file_.LeaveIO(); }
  TFileIOScope(const TFileIOScope&) = delete;
  TFileIOScope& operator=(const TFileIOScope&) = delete;

 private:
  TEngineFile& file_;
};

void ReadAt(TEngineFile& file, std::int64_t position, std::span<std::uint8_t> buffer) {
  const TFileIOScope io(file);
  file.SeekTo(TSeekOrigin::soBeginning, position);
  file.ReadBuffer(buffer);
}

}  // namespace

TDataFileHeader ReadDataFileHeader(TEngineFile& file, TEngineErrors& errors, const TMd5Digest& engineSignatureDigest) {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  ReadAt(file, 0, bytes);
  TDataFileHeader header = DecodeDataFileHeader(bytes);
  CheckDataFileIdentity(errors, file.GetFileName(), header, engineSignatureDigest);
  return header;
}

TTableCipher TableCipherFor(TEngineErrors& errors, std::string_view tableName, const TDataFileHeader& header,
                            std::string_view password) {
  // A plain table gets the default cipher whatever password is passed.
  if (!header.encrypted) return TTableCipher();
  TTableCipher cipher(password);
  // The cipher is built before the test so that the same object is returned. An empty password
  // fails without consulting the check value.
  if (password.empty() || !cipher.MatchesCheckValue(header.passwordCheckValue)) {
    errors.RaiseEngineError(kErrPasswordRequired, TErrorContext{.table = std::string(tableName)});
  }
  return cipher;
}

std::vector<TFieldDescriptor> ReadFieldDescriptors(TEngineFile& file, const TDataFileHeader& header,
                                                   const TTableCipher& cipher) {
  // The descriptors follow the 512-byte header directly, one fixed-size block per field.
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(header.fieldCount) * kFieldDescriptorSize);
  ReadAt(file, kFileHeaderSize, stored);
  return DecodeFieldDescriptorArray(stored, cipher);
}

}  // namespace kura
