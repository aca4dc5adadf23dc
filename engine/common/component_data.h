#pragma once

#include <memory>

namespace kura {

// What the component layer keeps with an engine object (an engine session, a directory, a
// cursor): the wrapper its event handlers see, made on first need and freed with the
// object, after everything else of the object is gone.
class TComponentData {
 public:
  void SetComponentData(std::shared_ptr<void> data) noexcept { componentData_ = std::move(data); }
  // Null until set.
  void* ComponentData() const noexcept { return componentData_.get(); }

 protected:
  ~TComponentData() = default;

 private:
  std::shared_ptr<void> componentData_;
};

}  // namespace kura
