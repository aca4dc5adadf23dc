/*
 * Compares cp932 names byte by byte and folds only ASCII letters that stand outside double-byte
 * characters.
 */
#include "platform/text/name_compare.h"

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

unsigned char FoldAscii(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view left, std::string_view right) {
  // Names of different lengths never match, so "abc" and "ab" differ without a scan. Equal lengths
  // also keep right[i] in range below.
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto leftByte = static_cast<unsigned char>(left[i]);
    const auto rightByte = static_cast<unsigned char>(right[i]);
    // A lead byte must match exactly and moves the scan past its trail byte. A lead byte in the
    // last position has no trail byte to compare.
    if (IsCp932LeadByte(leftByte)) {
      if (leftByte != rightByte) return false;
      ++i;  // the trail byte, compared exactly
      if (i < left.size() && left[i] != right[i]) return false;
      continue;
    }
    if (FoldAscii(leftByte) != FoldAscii(rightByte)) return false;
  }
  return true;
}

}  // namespace kura::platform
