#include "tools/kura/error_message.h"

#include "engine/common/kura_engine_error.h"
#include "platform/text/charset.h"

namespace kura::tool {

void WriteErrorMessage(const std::exception& error, std::ostream& err) {
  if (dynamic_cast<const EKuraEngineError*>(&error) != nullptr) {
    // Engine texts (table names among them) are cp932.
    err << platform::Cp932ToUtf8(error.what()) << '\n';
  } else {
    err << "kura: " << error.what() << '\n';
  }
}

}  // namespace kura::tool
