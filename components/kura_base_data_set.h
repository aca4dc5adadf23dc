#pragma once

#include <cstdint>
#include <span>

#include "components/kura_field_defs.h"
#include "platform/dataset/data_set.h"

namespace kura {

// The base of every Kura dataset: its field definitions are TKuraFieldDefs, built from the
// engine's field descriptors, and field access reads the record buffer its state picks.
class TKuraBaseDataSet : public platform::TDataSet {
 public:
  TKuraBaseDataSet() { ReplaceFieldDefs(std::make_unique<TKuraFieldDefs>()); }

  TKuraFieldDefs& KuraFieldDefs() noexcept { return static_cast<TKuraFieldDefs&>(FieldDefs()); }

 protected:
  // The record image field access uses in the current state; empty when there is none.
  virtual std::span<std::uint8_t> GetActiveRecBuf() = 0;
  // Adds the definition of one engine field.
  virtual void AddFieldDefFromDescriptor(const TFieldDescriptor& field) {
    kura::AddFieldDefFromDescriptor(KuraFieldDefs(), field);
  }
};

}  // namespace kura
