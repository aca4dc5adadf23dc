#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/data_link.h"

namespace kura {

// A detail dataset's link to its master: it tells the detail whenever the master's active
// record may have changed (opened, closed, scrolled, records read again, edit ended), and
// reads the master's values of the link fields.
class TMasterDataLink : public platform::TDataLink {
 public:
  // `onMasterChange` is called after each such change; it must outlive the link.
  explicit TMasterDataLink(std::function<void()> onMasterChange) : onMasterChange_(std::move(onMasterChange)) {}

  // The master's values of the fields (names separated by ";"), in order; raises
  // "項目 '%s' が見つかりません" for a name the master lacks. Needs an active link.
  std::vector<platform::TVariant> FieldValues(const std::string& fieldNames) const;

 protected:
  void ActiveChanged() override { onMasterChange_(); }
  // Field changes of an edit in progress wait for the post, which reads the records again.
  void RecordChanged(platform::TField* field) override {
    if (field == nullptr) onMasterChange_();
  }

 private:
  std::function<void()> onMasterChange_;
};

}  // namespace kura
