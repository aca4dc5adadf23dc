/*
 * Reads the master dataset's current values for a ";"-separated list of link field names, in the
 * list's order.
 */
#include "components/kura_master_link.h"

#include "platform/dataset/index_def.h"

namespace kura {

std::vector<platform::TVariant> TMasterDataLink::FieldValues(const std::string& fieldNames) const {
  std::vector<platform::TVariant> values;
  for (const std::string& name : platform::SplitFieldNames(fieldNames)) {
    values.push_back(DataSet()->FieldByName(name).AsVariant());
  }
  return values;
}

}  // namespace kura
