#pragma once

#include <stdexcept>

namespace kura::platform {

// The dataset framework's database error: a failure reported by message text only.
// Engine errors derive from it, so a handler of database errors sees both.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~EDatabaseError() override;
};

}  // namespace kura::platform
