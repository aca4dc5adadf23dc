/*
 * Builds the messages of field errors. A field name is quoted, and a text longer than 40 bytes is
 * cut back to the start of a UTF-8 character and ends in "...".
 */
#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

constexpr std::size_t kMaxQuotedBytes = 40;

bool IsUtf8ContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

EFieldTextError::EFieldTextError(std::string fieldName, const std::string& reason)
    : ETextFormatError("field " + QuotedForMessage(fieldName) + ": " + reason),
      fieldName_(std::move(fieldName)),
      reason_(reason) {}

std::string QuotedForMessage(std::string_view utf8) {
  if (utf8.size() <= kMaxQuotedBytes) return "\"" + std::string(utf8) + "\"";
  std::size_t end = kMaxQuotedBytes;
  while (end > 0 && IsUtf8ContinuationByte(utf8[end])) --end;
  return "\"" + std::string(utf8.substr(0, end)) + "...\"";
}

}  // namespace kura::tool
