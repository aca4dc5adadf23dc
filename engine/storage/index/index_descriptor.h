#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/key_layout.h"

// The definition of one index as the index file stores it: a 768-byte descriptor per
// slot. Slot 0 is the primary index, slots 1..30 the secondary indexes in creation order,
// slot 31 the full-text index.
namespace kura {

inline constexpr std::size_t kIndexDescriptorSize = 768;
inline constexpr std::size_t kIndexSlotCount = 32;
inline constexpr std::uint8_t kPrimaryIndexSlot = 0;
inline constexpr std::uint8_t kTextIndexSlot = 31;
inline constexpr std::size_t kMaxIndexNameLength = 60;
inline constexpr std::size_t kMaxIndexFieldCount = 128;
// The largest key, its RecordID suffix not counted.
inline constexpr std::size_t kMaxIndexKeySize = 4106;
inline constexpr std::string_view kTextIndexName = "Sys Text";
inline constexpr std::uint16_t kTextIndexKeySize = 68;

// How leaf entries are packed: the bytes a key shares with the key before it (duplicate
// byte), its trailing zero bytes (trailing byte), or both (full).
enum class TIndexCompression : std::uint8_t { icNone = 0, icDuplicateByte = 1, icTrailingByte = 2, icFull = 3 };

struct TIndexDescriptor {
  // Empty for the primary index.
  std::string name{};
  // Bytes of a key, the RecordID suffix of a non-unique index included.
  std::uint16_t keySize = 0;
  // Set whenever some key field is descending.
  bool descending = false;
  bool caseInsensitive = false;
  bool unique = false;
  // The stored byte; values above 3 are no compression the engine knows.
  std::uint8_t compression = 0;
  std::uint8_t fieldCount = 0;
  // All 128 stored entries, so that a damaged list can be told from a short one.
  std::array<bool, kMaxIndexFieldCount> fieldDescending{};
  // RecordID -1, RecordHash -2, else a field number of the table; 0 beyond the count.
  std::array<std::int16_t, kMaxIndexFieldCount> fieldNumbers{};
  // Branch entries carry no subtree record counts.
  bool noCounts = false;
  friend bool operator==(const TIndexDescriptor&, const TIndexDescriptor&) = default;

  TIndexCompression Compression() const noexcept { return static_cast<TIndexCompression>(compression); }
  std::span<const std::int16_t> KeyFieldNumbers() const noexcept;
  // No slot holds an index: every stored byte zero.
  bool Empty() const;
};

// One key field of a new index definition.
struct TIndexField {
  std::int16_t number = 0;
  bool descending = false;
};

// A descriptor with its key size and descending flag derived (key size 0 when a field
// is unknown: the definition checks refuse it). Of more than 128 fields the first 128 are
// kept and counted as given (at most 255); the checks refuse those too.
TIndexDescriptor MakeIndexDescriptor(std::string_view name, std::span<const TIndexField> fields, bool unique,
                                     bool caseInsensitive, TIndexCompression compression,
                                     std::span<const TFieldDescriptor> tableFields);

// Unique, on RecordID alone: key size 5, no compression.
TIndexDescriptor DefaultPrimaryIndexDescriptor();
bool IsDefaultPrimaryIndex(const TIndexDescriptor& descriptor);

// The full-text slot of a table that indexes no text fields: "Sys Text", key size 68, not
// unique, full leaf compression, no subtree counts, no fields.
TIndexDescriptor DefaultTextIndexDescriptor();

// The bytes a key field takes in a key, its null byte included; 0 for a field that
// cannot be a key field (BLOB) or that the table does not have.
std::size_t KeyPartSize(std::span<const TFieldDescriptor> tableFields, std::int16_t fieldNumber);
// The key size a descriptor's fields and unique flag give, suffix included; 0 when some
// field cannot be a key field.
std::size_t DerivedKeySize(const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> tableFields);

// What the key codec needs from a descriptor.
TIndexKeyDefinition KeyDefinitionOf(const TIndexDescriptor& descriptor);

TIndexDescriptor DecodeIndexDescriptor(std::span<const std::uint8_t, kIndexDescriptorSize> bytes);
// Writes all 768 bytes; the reserved ones as zero.
void EncodeIndexDescriptor(const TIndexDescriptor& descriptor, std::span<std::uint8_t, kIndexDescriptorSize> bytes);

}  // namespace kura
