/*
 * Writes a cursor's stored fields and records into a little-endian byte stream and appends such a
 * stream to another table. The header holds the engine signature digest, the version, and each
 * field's type, size, scale and name. Each record follows, optionally prefixed by RecordID,
 * RecordHash and status, and each field is a presence byte and then its physical bytes, or a
 * 32-bit length and content for BLOBs. LoadFromStream checks the header against its own cursor's
 * fields through TStreamReader, which turns each short read or bad value into kErrLoadStream. It
 * then inserts records until the stream ends, since no record count is written.
 */
#include "engine/cursor/table_stream.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/blobs/blob_buffer.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// Upper bound on a stream's field count, checked by CheckHeader besides the exact match with the
// reader's fields.
constexpr std::uint16_t kMaxStreamFields = 1024;
// LoadFromStream refuses any other presence byte and stores the byte as read at the field's offset
// in the record.
constexpr std::uint8_t kValuePresent = 1;
constexpr std::uint8_t kValueNull = 0;

// The fields a stream carries: every stored field, in field order.
std::vector<TFieldDescriptor> StreamFields(const TDataCursor& cursor) {
  std::vector<TFieldDescriptor> fields;
  for (const TFieldDescriptor& field : cursor.Fields().Fields()) {
    // Both sides leave computed fields out, so a stream matches only a table with the same stored
    // fields in the same order.
    if (!field.computed) fields.push_back(field);
  }
  return fields;
}

template <typename T>
void Put(std::ostream& out, T value) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  WriteLE<T>(bytes.data(), value);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void PutBytes(std::ostream& out, std::span<const std::uint8_t> bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a stream and raises 11312 with the table's name on what is wrong with it.
class TStreamReader {
 public:
  TStreamReader(TDataCursor& cursor, std::istream& in) : cursor_(cursor), in_(in) {}

  [[noreturn]] void Fail(const char* what) const {
    cursor_.Table().Directory().Engine().Errors().RaiseEngineError(
        kErrLoadStream, {.table = cursor_.Table().TableName(), .message = what});
  }

  // Used by LoadFromStream to stop between records; a stream cut inside a record fails in Read
  // instead.
  bool AtEnd() { return in_.peek() == std::char_traits<char>::eof(); }

  // Exactly `bytes.size()` bytes, or the failure `what`.
  void Read(std::span<std::uint8_t> bytes, const char* what) {
    in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read, at the end of the stream or on a stream error, raises the caller's message
    // instead of returning partial bytes.
    if (in_.gcount() != static_cast<std::streamsize>(bytes.size())) Fail(what);
  }

  template <typename T>
  T Get(const char* what) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    Read(bytes, what);
    return ReadLE<T>(bytes.data());
  }

 private:
  TDataCursor& cursor_;
  std::istream& in_;
};

// The header of a stream: signature digest, version and field definitions.
void WriteHeader(TDataCursor& cursor, std::ostream& out, std::span<const TFieldDescriptor> fields) {
  PutBytes(out, cursor.Table().Directory().Engine().EngineSignatureDigest());
  Put<std::uint64_t>(out, kStreamEngineVersion);
  Put<std::uint16_t>(out, static_cast<std::uint16_t>(fields.size()));
  for (const TFieldDescriptor& field : fields) {
    Put<std::uint8_t>(out, field.type);
    Put<std::uint16_t>(out, field.physicalSize);
    Put<std::uint8_t>(out, field.scale);
    // Names are cut to 255 bytes so their length fits the one-byte prefix; each field then takes 5
    // bytes plus its name, e.g. 9 for Name.
    const std::string_view name = std::string_view(field.name).substr(0, 255);
    Put<std::uint8_t>(out, static_cast<std::uint8_t>(name.size()));
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
  }
}

void CheckHeader(TStreamReader& reader, TDataCursor& cursor, std::span<const TFieldDescriptor> fields) {
  TMd5Digest digest{};
  reader.Read(digest, "Invalid signature in stream data");
  if (digest != cursor.Table().Directory().Engine().EngineSignatureDigest()) {
    reader.Fail("Invalid signature in stream data");
  }
  if (reader.Get<std::uint64_t>("Invalid engine version number in stream data") != kStreamEngineVersion) {
    reader.Fail("Invalid engine version number in stream data");
  }
  const auto count = reader.Get<std::uint16_t>("Invalid field count in stream data");
  // The count must equal the reader's stored field count; the definitions are then compared
  // pairwise in field order, names ignoring case.
  if (count > kMaxStreamFields || count != fields.size()) reader.Fail("Invalid field count in stream data");
  constexpr const char* kBadDefinitions = "Invalid field definitions in stream data";
  for (const TFieldDescriptor& field : fields) {
    const auto type = reader.Get<std::uint8_t>(kBadDefinitions);
    const auto physicalSize = reader.Get<std::uint16_t>(kBadDefinitions);
    const auto scale = reader.Get<std::uint8_t>(kBadDefinitions);
    std::vector<std::uint8_t> name(reader.Get<std::uint8_t>(kBadDefinitions));
    reader.Read(name, kBadDefinitions);
    const std::string_view written(reinterpret_cast<const char*>(name.data()), name.size());
    if (type != field.type || physicalSize != field.physicalSize || scale != field.scale ||
        !SameNameIgnoringCase(written, field.name)) {
      reader.Fail(kBadDefinitions);
    }
  }
}

// Whether physical bytes read from a stream can be a value of the field.
bool PlausibleValue(const TFieldDescriptor& field, std::span<const std::uint8_t> bytes) {
  switch (field.type) {
    case kTypeString:
      // Texts end within their field.
      return std::ranges::find(bytes, std::uint8_t{0}) != bytes.end();
    case kTypeBoolean:
      // A boolean's first two bytes, read as a little-endian 16-bit number, must be 0 or 1; every
      // other type's bytes are taken as they are.
      return ReadLE<std::uint16_t>(bytes.data()) <= 1;
    default:
      return true;
  }
}

// The bytes from the stream's position to its end; 0 when it cannot tell.
std::uint64_t BytesLeft(std::istream& in) {
  const std::istream::pos_type here = in.tellg();
  // A stream that cannot report or move its position gets its error flags cleared and yields 0,
  // which switches byte progress off.
  if (here == std::istream::pos_type(-1) || !in.seekg(0, std::ios::end)) {
    in.clear();
    return 0;
  }
  const std::istream::pos_type end = in.tellg();
  // The position is restored so loading starts where the caller left it; at 0 in a 500-byte stream
  // the result is 500.
  in.seekg(here);
  return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

TProgressReporter ProgressOf(TDataCursor& cursor, const TMaintenanceCallbacks& callbacks) {
  return TProgressReporter(callbacks.progress, cursor.Directory().Session().ProgressSteps());
}

}  // namespace

std::uint32_t SaveToStream(TDataCursor& cursor, std::ostream& out, bool restoring,
                           const TMaintenanceCallbacks& callbacks) {
  const std::vector<TFieldDescriptor> fields = StreamFields(cursor);
  WriteHeader(cursor, out, fields);
  std::vector<std::uint8_t> record(cursor.RecordSize());
  std::uint32_t written = 0;
  TProgressReporter progress = ProgressOf(cursor, callbacks);
  // Progress is measured against the record count taken before the walk, which ends at the first
  // non-zero code.
  const auto total = static_cast<std::uint32_t>(cursor.RecordCount());
  cursor.First();
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    if (restoring) {
      Put<std::int32_t>(out, RecordIDOf(record));
      PutBytes(out, RecordHashOf(record));
      // The status byte lets the loader refuse a record marked deleted.
      Put<std::uint8_t>(out, record[kRecordStatusOffset]);
    }
    for (const TFieldDescriptor& field : fields) {
      if (!FieldValuePresent(record, field)) {
        Put<std::uint8_t>(out, kValueNull);
        continue;
      }
      Put<std::uint8_t>(out, kValuePresent);
      if (!IsBlobType(field.type)) {
        PutBytes(out, FieldValueBytes(std::span<const std::uint8_t>(record), field));
        continue;
      }
      // A BLOB is read through the cursor and takes 4 + length bytes after its presence byte; a
      // 300-byte note takes 305 bytes with that byte.
      const TBytes content = cursor.ReadBlobValue(field.number, record);
      Put<std::uint32_t>(out, static_cast<std::uint32_t>(content.size()));
      PutBytes(out, content);
    }
    progress.Report(++written, total);
  }
  out.flush();
  progress.Finish();
  return written;
}

std::uint32_t LoadFromStream(TDataCursor& cursor, std::istream& in, bool restoring,
                             const TMaintenanceCallbacks& callbacks) {
  const std::vector<TFieldDescriptor> fields = StreamFields(cursor);
  TProgressReporter progress = ProgressOf(cursor, callbacks);
  // Measured before the header is read, so progress counts header bytes too, and tellg minus start
  // reaches total at the stream's end.
  const std::uint64_t total = BytesLeft(in);
  const std::istream::pos_type start = in.tellg();
  TStreamReader reader(cursor, in);
  CheckHeader(reader, cursor, fields);
  std::vector<std::uint8_t> record(cursor.RecordSize());
  std::vector<std::uint8_t> content;
  std::uint32_t loaded = 0;
  // Turns the keep-RecordIDs switch off on every exit, including the exceptions raised by Fail, so
  // a failed restoring load does not leave the cursor keeping IDs.
  struct TKeepIDs {
    TDataCursor& cursor;
    ~TKeepIDs() { cursor.SetKeepRecordIDs(false); }
  } keepIDs{cursor};
  cursor.SetKeepRecordIDs(restoring);
  while (!reader.AtEnd()) {
    cursor.InitNewRecord(record);
    if (restoring) {
      SetRecordID(record, reader.Get<std::int32_t>("Invalid data value in stream data"));
      TMd5Digest hash{};
      reader.Read(hash, "Invalid data value in stream data");
      SetRecordHash(record, hash);
      const auto status = reader.Get<std::uint8_t>("Invalid data value in stream data");
      // Only the deleted status is refused; any other status value is read but not stored in the
      // record.
      if (status == kRecordStatusDeleted) reader.Fail("Invalid data value in stream data");
    }
    for (const TFieldDescriptor& field : fields) {
      const auto presence = reader.Get<std::uint8_t>("Invalid NULL byte in stream data");
      if (presence != kValuePresent && presence != kValueNull) reader.Fail("Invalid NULL byte in stream data");
      const std::span<std::uint8_t> bytes = FieldValueBytes(std::span<std::uint8_t>(record), field);
      // The value bytes are cleared before the presence byte is set, so a NULL field carries zeros
      // instead of what the record held.
      std::ranges::fill(bytes, std::uint8_t{0});
      record[field.offset] = presence;
      if (presence == kValueNull) continue;
      if (!IsBlobType(field.type)) {
        reader.Read(bytes, "Invalid data value in stream data");
        if (!PlausibleValue(field, bytes)) reader.Fail("Invalid data value in stream data");
        continue;
      }
      const auto length = reader.Get<std::uint32_t>("Invalid BLOB field size in stream data");
      if (length > TBlobBuffer::kMaxLength) reader.Fail("Invalid BLOB field size in stream data");
      // Read in steps, so that a false length cannot claim memory the stream does not hold.
      content.clear();
      // Steps of 1 MiB (1,048,576 bytes): a length of 2,500,000 reads 1,048,576, 1,048,576 and
      // then 402,848 bytes, so a stream that ends early fails after the buffer grew at most one
      // step past what it held.
      constexpr std::uint32_t kStep = 1 << 20;
      for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t step = std::min(kStep, length - done);
        content.resize(done + step);
        reader.Read(std::span(content).subspan(done, step), "Invalid BLOB data value in stream data");
        done += step;
      }
      cursor.WriteBlobValue(field.number, record, content);
    }
    // Each record is inserted as soon as it is read, which is why the records before a bad one
    // stay; keepAutoInc follows restoring, so a plain load draws new AutoInc values.
    cursor.InsertRecord(record, {.reposition = false, .keepAutoInc = restoring});
    ++loaded;
    if (total > 0) progress.Report(static_cast<std::uint64_t>(in.tellg() - start), total);
  }
  progress.Finish();
  return loaded;
}

}  // namespace kura
