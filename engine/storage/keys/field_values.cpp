/*
 * Moves field values between the TFieldValue kinds and the bytes of a table's record images. The
 * constructor copies the descriptors and gives each computed field a slot after the stored record,
 * so the in-memory image grows past the record size. GetField decodes a slot by field type.
 * SetField goes through StoreValue, which encodes into a staging buffer with EncodeValue and
 * copies it in only after encoding succeeds, then refreshes computed fields through the evaluator.
 * Range and lookup failures go to TEngineErrors with the table and field name; a value of the
 * wrong kind throws std::invalid_argument.
 */
#include "engine/storage/keys/field_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/keys/bcd_value.h"
#include "engine/storage/keys/field_slots.h"
#include "engine/storage/keys/string_values.h"
#include "platform/text/locales.h"

namespace kura {
namespace {

// The in-memory image may not exceed this, which also keeps every computed slot's offset within
// the 16 bits of the cast in the constructor.
constexpr std::uint32_t kMaxInMemoryRecordSize = 65535;
constexpr std::uint8_t kPresent = 1;
constexpr std::uint8_t kAbsent = 0;

// Indexed by TFieldValue::index(), so the order must follow the variant's alternatives; the
// static_assert checks only the count.
constexpr const char* kValueKindNames[] = {"null",      "Boolean",   "integer", "floating-point",
                                           "BCD",       "date",      "time",    "timestamp",
                                           "text",      "wide text", "bytes",   "BLOB reference"};
static_assert(std::size(kValueKindNames) == std::variant_size_v<TFieldValue>);

[[noreturn]] void RejectKind(const TFieldDescriptor& field, const TFieldValue& value) {
  throw std::invalid_argument(std::string("a ") + kValueKindNames[value.index()] +
                              " value cannot be stored in the field '" + field.name + "'");
}

template <typename T>
constexpr std::int64_t Min() {
  return std::numeric_limits<T>::min();
}

template <typename T>
constexpr std::int64_t Max() {
  return std::numeric_limits<T>::max();
}

// Gives the alternative T held by `value`; otherwise it throws through RejectKind, which never
// returns.
template <typename T>
const T& Expect(const TFieldDescriptor& field, const TFieldValue& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  RejectKind(field, value);
}

// Reads at most `units` little-endian UTF-16 units and stops at the first zero unit; `bytes` must
// hold 2 * units bytes.
std::u16string ReadWideText(std::span<const std::uint8_t> bytes, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    const auto unit = ReadLE<char16_t>(&bytes[2 * i]);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// Text runs to the first zero byte, or the whole span when there is none.
std::string ReadText(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

TRecordFields::TRecordFields(std::span<const TFieldDescriptor> fields, std::uint32_t recordSize,
                             std::uint32_t localeId, TEngineErrors& errors, std::string tableName)
    : fields_(fields.begin(), fields.end()),
      recordSize_(recordSize),
      inMemoryRecordSize_(recordSize),
      localeId_(localeId),
      errors_(errors),
      tableName_(std::move(tableName)) {
  if (!platform::LocaleInstalled(localeId)) errors_.RaiseEngineError(kErrLocaleNotInstalled, {.table = tableName_});
  for (TFieldDescriptor& field : fields_) {
    if (!field.computed) continue;
    hasComputedFields_ = true;
    // Each slot is a presence byte and the value bytes: with a record size of 100, a computed
    // Integer gets offset 100 and the image becomes 105 bytes.
    const std::uint32_t end = inMemoryRecordSize_ + kPresenceByteSize + field.physicalSize;
    if (end > kMaxInMemoryRecordSize) errors_.RaiseEngineError(kErrMaxRecordSize, {.table = tableName_});
    // Only the copy in fields_ is moved; the caller's descriptors keep their offsets.
    field.offset = static_cast<std::uint16_t>(inMemoryRecordSize_);
    inMemoryRecordSize_ = end;
  }
}

const TFieldDescriptor& TRecordFields::Field(std::uint16_t fieldNumber) const {
  const TFieldDescriptor* field = FindFieldByNumber(fields_, fieldNumber);
  if (field == nullptr) {
    errors_.RaiseEngineError(kErrInvalidField, {.table = tableName_, .field = std::to_string(fieldNumber)});
  }
  return *field;
}

// Only a lower bound: a longer image is accepted.
void TRecordFields::CheckRecordSize(std::size_t size) const {
  if (size < inMemoryRecordSize_) {
    throw std::invalid_argument("a record image of " + std::to_string(size) + " bytes is shorter than the " +
                                std::to_string(inMemoryRecordSize_) + " bytes of the table '" + tableName_ + "'");
  }
}

void TRecordFields::RaiseForField(std::uint16_t code, const TFieldDescriptor& field) const {
  errors_.RaiseEngineError(code, {.table = tableName_, .field = field.name});
}

TFieldValue TRecordFields::GetField(std::uint16_t fieldNumber, std::span<const std::uint8_t> record) const {
  CheckRecordSize(record.size());
  const TFieldDescriptor& field = Field(fieldNumber);
  const std::span<const std::uint8_t> bytes = ValueBytes(record, field);
  const bool present = ValuePresent(record, field);
  // BLOB fields return before the presence check, so a null BLOB still gives its reference, such
  // as an open handle.
  if (IsBlobType(field.type)) return TBlobRef{ReadLE<std::int32_t>(bytes.data()), present};
  if (!present) return std::monostate{};
  switch (field.type) {
    case kTypeString:
      if (field.subtype == kSubtypeWideString) return ReadWideText(bytes, WideStringUnits(field));
      return ReadText(bytes);
    case kTypeDate:
      return TDateValue{ReadLE<std::int32_t>(bytes.data())};
    case kTypeBoolean:
      // Any non-zero 16-bit value reads as true.
      return ReadLE<std::uint16_t>(bytes.data()) != 0;
    case kTypeSmallInt:
      return std::int64_t{ReadLE<std::int16_t>(bytes.data())};
    case kTypeInteger:
      return std::int64_t{ReadLE<std::int32_t>(bytes.data())};
    case kTypeWord:
      return std::int64_t{ReadLE<std::uint16_t>(bytes.data())};
    case kTypeLargeInt:
      return ReadLE<std::int64_t>(bytes.data());
    case kTypeFloat:
      return ReadLE<double>(bytes.data());
    case kTypeBcd: {
      const std::optional<TBcdValue> value = UnpackBcd(TConstPackedBcd(bytes.data(), kBcdSize));
      // Bytes that do not unpack, or a value beyond the fixed-point range, count as a corrupt
      // record buffer.
      if (!value) RaiseForField(kErrRecordBuffersCorrupt, field);
      return *value;
    }
    case kTypeTime:
      return TTimeValue{ReadLE<std::int32_t>(bytes.data())};
    case kTypeTimestamp:
      return TTimestampValue{ReadLE<double>(bytes.data())};
    default:
      // Any other type gives its value bytes as they are.
      return TBytes(bytes.begin(), bytes.end());
  }
}

void TRecordFields::SetField(std::uint16_t fieldNumber, std::span<std::uint8_t> record, const TFieldValue& value,
                             bool internal) const {
  CheckRecordSize(record.size());
  const TFieldDescriptor& field = Field(fieldNumber);
  // RecordID and RecordHash are ignored without error, as is a computed field set from outside.
  if (IsSystemField(field) || (field.computed && !internal)) return;
  StoreValue(field, record, value);
  // Only a stored field triggers a recompute; otherwise an internal assignment to a computed field
  // would at once be overwritten by its evaluated value.
  if (hasComputedFields_ && !field.computed) RecomputeFields(record);
}

void TRecordFields::RecomputeFields(std::span<std::uint8_t> record) const {
  CheckRecordSize(record.size());
  // Field order matters: each computed field is stored before the next is evaluated, so an
  // evaluator may read the computed fields before its own.
  for (const TFieldDescriptor& field : fields_) {
    if (!field.computed) continue;
    // Checked per computed field, so a table without any never needs an evaluator.
    if (!evaluator_) throw std::logic_error("no evaluator for the computed field '" + field.name + "'");
    StoreValue(field, record, evaluator_(field, record));
  }
}

void TRecordFields::StoreValue(const TFieldDescriptor& field, std::span<std::uint8_t> record,
                               const TFieldValue& value) const {
  // Encoded aside first, so that a refused value leaves the record as it was.
  const std::span<std::uint8_t> bytes = FieldValueBytes(record, field);
  // Zero-filled so that bytes past a shorter new value, such as the tail of a previous longer
  // text, end up zero.
  std::vector<std::uint8_t> staged(bytes.size());
  // A BLOB starts from its current bytes, so the BLOB identifier after the 4-byte reference
  // survives.
  if (IsBlobType(field.type)) std::copy(bytes.begin(), bytes.end(), staged.begin());
  const std::uint8_t presence = EncodeValue(field, value, staged);
  std::copy(staged.begin(), staged.end(), bytes.begin());
  // The presence byte sits at field.offset, in front of the value bytes, and is written last.
  record[field.offset] = presence;
}

std::uint8_t TRecordFields::EncodeValue(const TFieldDescriptor& field, const TFieldValue& value,
                                        std::span<std::uint8_t> bytes) const {
  // Null zeroes the whole value slot, a BLOB's identifier included, and clears presence.
  if (std::holds_alternative<std::monostate>(value)) {
    std::fill(bytes.begin(), bytes.end(), 0);
    return kAbsent;
  }
  // Only std::int64_t passes; a double such as 7.0 is a kind error, not a range error.
  const auto integerInRange = [&](std::int64_t min, std::int64_t max) {
    const std::int64_t number = Expect<std::int64_t>(field, value);
    if (number < min) RaiseForField(kErrBelowMinimum, field);
    if (number > max) RaiseForField(kErrAboveMaximum, field);
    return number;
  };
  // Float and BCD take an integer too, converted to double.
  const auto number = [&]() -> double {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    return Expect<double>(field, value);
  };
  switch (field.type) {
    case kTypeString:
      if (field.subtype == kSubtypeWideString) {
        const std::u16string text =
            NormaliseWideStringValue(Expect<std::u16string>(field, value), field, localeId_);
        for (std::size_t i = 0; i < text.size(); ++i) WriteLE<char16_t>(&bytes[2 * i], text[i]);
        // The zeros left in the staged slot after the text end it on reading.
        return text.empty() ? kAbsent : kPresent;
      } else {
        const std::string text = NormaliseStringValue(Expect<std::string>(field, value), field, localeId_);
        std::copy(text.begin(), text.end(), bytes.begin());
        // An empty normalised text is stored absent, so blanks alone in a trimmed String read back
        // as null.
        return text.empty() ? kAbsent : kPresent;
      }
    case kTypeBlob: {
      // Only the reference changes; the BLOB identifier beside it is the BLOB layer's.
      const TBlobRef& blob = Expect<TBlobRef>(field, value);
      WriteLE<std::int32_t>(bytes.data(), blob.reference);
      // A negative reference is an open handle whose presence comes from the caller. Any other
      // reference is present exactly when it is non-zero, so {0, present} stores null and {5, not
      // present} stores a present value.
      return (blob.reference < 0 ? blob.present : blob.reference != 0) ? kPresent : kAbsent;
    }
    case kTypeDate:
      WriteLE<std::int32_t>(bytes.data(), Expect<TDateValue>(field, value).dayNumber);
      return kPresent;
    case kTypeBoolean: {
      const auto* integer = std::get_if<std::int64_t>(&value);
      const bool truth = integer != nullptr ? *integer != 0 : Expect<bool>(field, value);
      WriteLE<std::uint16_t>(bytes.data(), truth ? 1 : 0);
      return kPresent;
    }
    case kTypeSmallInt:
      WriteLE(bytes.data(), static_cast<std::int16_t>(integerInRange(Min<std::int16_t>(), Max<std::int16_t>())));
      return kPresent;
    case kTypeInteger:
      WriteLE(bytes.data(), static_cast<std::int32_t>(integerInRange(Min<std::int32_t>(), Max<std::int32_t>())));
      return kPresent;
    case kTypeWord:
      WriteLE(bytes.data(), static_cast<std::uint16_t>(integerInRange(0, Max<std::uint16_t>())));
      return kPresent;
    case kTypeLargeInt:
      // LargeInt takes the whole std::int64_t range, so no bounds are checked.
      WriteLE(bytes.data(), Expect<std::int64_t>(field, value));
      return kPresent;
    case kTypeFloat:
      WriteLE(bytes.data(), number());
      return kPresent;
    case kTypeBcd: {
      TBcdValue bcd{};
      if (const auto* held = std::get_if<TBcdValue>(&value)) {
        bcd = *held;
      } else {
        // Scaled by 10000 and rounded half away from zero: 2.5 becomes 25000 and 1.23456 becomes
        // 12346.
        const double scaled = std::round(number() * TBcdValue::kScale);
        if (std::isnan(scaled)) RejectKind(field, value);
        // 2^63 itself is out of range; every double below it converts exactly.
        if (scaled < -0x1p63) RaiseForField(kErrBelowMinimum, field);
        // Infinities and huge values such as -1e300 are refused here by their sign.
        if (scaled >= 0x1p63) RaiseForField(kErrAboveMaximum, field);
        bcd.scaled = static_cast<std::int64_t>(scaled);
      }
      // The field's physicalScale sets the places. With 20 places a value of 10^12 does not fit
      // and raises above maximum; the sign of the value chooses the code.
      if (!PackBcd(bcd, field.physicalScale, TPackedBcd(bytes.data(), kBcdSize))) {
        RaiseForField(bcd.scaled < 0 ? kErrBelowMinimum : kErrAboveMaximum, field);
      }
      return kPresent;
    }
    case kTypeTime:
      WriteLE<std::int32_t>(bytes.data(), Expect<TTimeValue>(field, value).milliseconds);
      return kPresent;
    case kTypeTimestamp:
      WriteLE<double>(bytes.data(), Expect<TTimestampValue>(field, value).milliseconds);
      return kPresent;
    default: {
      // Bytes and VarBytes: a longer value is cut to the field, a shorter one zero-filled.
      const TBytes& raw = Expect<TBytes>(field, value);
      // The rest of the staged bytes stays zero: TBytes{9} in a 3-byte field stores 9, 0, 0.
      std::copy_n(raw.begin(), std::min(raw.size(), bytes.size()), bytes.begin());
      return kPresent;
    }
  }
}

}  // namespace kura
