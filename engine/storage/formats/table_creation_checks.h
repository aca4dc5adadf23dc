#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {

inline constexpr std::size_t kMaxPasswordLength = 128;

// What a new table is created from (its index descriptors aside, of which the checks
// need only the number of secondary indexes).
struct TTableCreationParameters {
  std::uint32_t localeID = 0;
  std::uint16_t userMajorVersion = 0;
  std::uint16_t userMinorVersion = 0;
  std::string description{};
  bool encrypted = false;
  std::string password{};
  std::uint32_t indexPageSize = 0;
  std::uint32_t blobBlockSize = 0;
  // -1 when none (0 is stored).
  std::int64_t lastAutoIncValue = -1;
  std::vector<TFieldDescriptor> fields{};
  std::size_t secondaryIndexCount = 0;
};

// Checks the parameters of a new table, in this order, raising the first failure with
// the table (and field) named: the password of an encrypted table (10015), the locale
// (15878), the field count (9492), the index page size and secondary index count (9487),
// the BLOB block size (9498); then each field in order: its name (10038), its definition
// (10000), its minimum, maximum and default (10006), its compression level (10000); then
// the record size (9477) and the number of BLOB fields (9498).
// Completes the parameters on the way: page and block sizes rounded up to multiples of 8,
// names trimmed, declared sizes of types without one and scales of non-BCD fields set to
// 0, fields put in number order, physical sizes and offsets derived. Returns the layout.
TRecordLayout CheckTableCreation(TEngineErrors& errors, std::string_view tableName,
                                 TTableCreationParameters& parameters);

}  // namespace kura
