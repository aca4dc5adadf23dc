/*
 * Keeps a list of owned parameters: creating one appends it, and lookups compare names ignoring
 * case and return the first match. Assign replaces the list with copies.
 */
#include "components/kura_params.h"

#include <algorithm>

#include "engine/common/component_error_texts.h"
#include "platform/dataset/database_error.h"
#include "platform/text/name_compare.h"

namespace kura {

TKuraParam& TKuraParams::CreateParam(std::string name, platform::TFieldType dataType) {
  return *params_.emplace_back(std::make_unique<TKuraParam>(std::move(name), dataType));
}

void TKuraParams::Assign(const TKuraParams& source) {
  // Assigning a list to itself would clear it before copying, so it returns at once.
  if (&source == this) return;
  params_.clear();
  // Each parameter is copied, so the two lists share no parameter objects.
  for (const auto& param : source.params_) params_.push_back(std::make_unique<TKuraParam>(*param));
}

TKuraParam* TKuraParams::FindParam(std::string_view name) const {
  const auto found = std::ranges::find_if(
      params_, [&](const auto& param) { return platform::SameNameIgnoringCase(param->Name(), name); });
  return found == params_.end() ? nullptr : found->get();
}

TKuraParam& TKuraParams::ParamByName(std::string_view name) const {
  TKuraParam* param = FindParam(name);
  if (param == nullptr) platform::RaiseDatabaseError(kMsgParameterNotFound, name);
  return *param;
}

}  // namespace kura
