#pragma once

#include <memory>
#include <span>

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/index/index_descriptor.h"
#include "platform/dataset/index_def.h"

namespace kura {

// An index definition of a table with the leaf compression the engine stores.
class TKuraIndexDef : public platform::TIndexDef {
 public:
  TIndexCompression Compression() const noexcept { return compression_; }
  void SetCompression(TIndexCompression compression) noexcept { compression_ = compression; }

 private:
  TIndexCompression compression_ = TIndexCompression::icNone;
};

// The index definitions of a table component: every item is a TKuraIndexDef.
class TKuraIndexDefs : public platform::TIndexDefs {
 public:
  TKuraIndexDef& operator[](std::size_t index) const {
    return static_cast<TKuraIndexDef&>(platform::TIndexDefs::operator[](index));
  }
  TKuraIndexDef& Add(std::string_view name, std::string_view fields, std::uint8_t options,
                     TIndexCompression compression = TIndexCompression::icNone, std::string_view descFields = {});

 protected:
  std::unique_ptr<platform::TIndexDef> NewIndexDef() const override { return std::make_unique<TKuraIndexDef>(); }
};

// Adds the definition of the index in `slot` (0 is the primary index): name, options from
// its flags, key fields named by the table's fields ("RecordID", "RecordHash" for the
// system fields), the descending ones, the compression.
TKuraIndexDef& AddIndexDefFromDescriptor(TKuraIndexDefs& defs, const TIndexDescriptor& index, std::uint8_t slot,
                                         std::span<const TFieldDescriptor> tableFields);

// The descriptor a new table gets for a definition: name cut to 60 characters, the flags
// from the options, up to 128 key fields by name (any case; a name the table lacks gives
// field number 0, which the engine's checks refuse), the descending flag of each key field
// named in DescFields, the key size derived. The full-text index "Sys Text" has no counts.
TIndexDescriptor IndexDescriptorOf(const TKuraIndexDef& def, std::span<const TFieldDescriptor> tableFields);

}  // namespace kura
