/*
 * Turns exception messages into UTF-8, decoding only database errors from cp932.
 */
#include "app/error_text.h"

#include "platform/dataset/database_error.h"
#include "platform/text/charset.h"

namespace questlist {

std::string ErrorText(const std::exception& error) {
  if (dynamic_cast<const kura::platform::EDatabaseError*>(&error) != nullptr) {
    return kura::platform::Cp932ToUtf8(error.what());
  }
  return error.what();
}

}  // namespace questlist
