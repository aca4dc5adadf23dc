#pragma once

#include <string>
#include <string_view>

namespace kura::bench {

// A new directory under the system's temporary directory, removed with everything in it
// when the object goes.
class TScratchDirectory {
 public:
  explicit TScratchDirectory(std::string_view prefix);
  ~TScratchDirectory();
  TScratchDirectory(const TScratchDirectory&) = delete;
  TScratchDirectory& operator=(const TScratchDirectory&) = delete;

  const std::string& Path() const noexcept { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace kura::bench
