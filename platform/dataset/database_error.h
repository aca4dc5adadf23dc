#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kura::platform {

// The dataset framework's database error: a failure reported by message text only.
// Engine errors derive from it, so a handler of database errors sees both.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~EDatabaseError() override;
};

// The silent abort: ends an operation without an error message (a handler chose to stop).
// Callers that show errors let it pass unshown.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// `format` with its first "%s" replaced by `name` (unchanged without one).
std::string DatabaseErrorText(std::string_view format, std::string_view name = {});

// Throws EDatabaseError with DatabaseErrorText(format, name).
[[noreturn]] void RaiseDatabaseError(std::string_view format, std::string_view name = {});

}  // namespace kura::platform
