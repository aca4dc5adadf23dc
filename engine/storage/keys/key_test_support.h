#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/field_values.h"
#include "engine/storage/keys/key_layout.h"

// A table of the field-value and key tests: its fields laid out, record images of the
// in-memory size and indexes named by field names.
namespace kura::key_test {

inline constexpr std::uint32_t kEnglishUS = 0x0409;
inline constexpr std::uint32_t kJapanese = 0x0411;

TFieldDescriptor Field(std::string name, std::uint8_t type, std::uint8_t subtype = 0, std::uint16_t declaredSize = 0,
                       std::uint8_t scale = 0);

struct TLaidOutTable {
  std::vector<TFieldDescriptor> fields;
  std::uint32_t recordSize;
};

class TTestTable {
 public:
  explicit TTestTable(std::vector<TFieldDescriptor> definitions, std::uint32_t localeId = 0);

  TRecordFields& Fields() { return fields_; }
  TEngineErrors& Errors() { return errors_; }
  std::uint16_t Number(std::string_view name) const;

  std::vector<std::uint8_t> NewRecord(std::int32_t recordID = 0) const;
  void Set(std::vector<std::uint8_t>& record, std::string_view name, const TFieldValue& value) const;
  TFieldValue Get(const std::vector<std::uint8_t>& record, std::string_view name) const;

  // An index on the named fields ("RecordID" and "RecordHash" included).
  TIndexKeyDefinition Index(const std::vector<std::string_view>& names, std::vector<bool> descending = {},
                            bool unique = true, bool caseInsensitive = false) const;
  TKeyLayout Layout(const TIndexKeyDefinition& definition);

 private:
  TTestTable(const TLaidOutTable& table, std::uint32_t localeId);

  std::uint32_t localeId_;
  TEngineErrors errors_;
  TRecordFields fields_;
};

// The engine code `action` raises; 0 when it raises none.
template <typename Action>
std::uint16_t EngineErrorOf(Action&& action) {
  try {
    action();
  } catch (const EKuraEngineError& error) {
    return error.EngineCode();
  }
  return 0;
}

}  // namespace kura::key_test
