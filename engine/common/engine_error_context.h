#pragma once

#include <cstdint>
#include <string>

namespace kura {

// The context values a failing part passes along with an engine error code. Texts
// are cp932; line and column locate a token in an SQL or filter text (0 = none).
// Written with designated initialisers: {.table = name, .index = indexName}; the
// explicit member initialisers keep -Wmissing-field-initializers quiet for omitted ones.
struct TErrorContext {
  std::string server{};
  std::string user{};
  std::string database{};
  std::string table{};
  std::string field{};
  std::string index{};
  std::string message{};
  std::string procedure{};
  std::string event{};
  std::int32_t line = 0;
  std::int32_t column = 0;
};

// Everything an engine error carries: its code, the failure codes of the platform
// calls that led to it and its context.
struct TEngineErrorDetails {
  std::uint16_t engineCode = 0;
  // The engine code (11010 to 11047) of the last failed operating-system file call.
  std::int32_t osFailureCode = 0;
  // The last socket error of a remote session.
  std::int32_t socketFailureCode = 0;
  TErrorContext context{};
};

}  // namespace kura
