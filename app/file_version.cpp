/*
 * Shortens a dotted version to its first byte, a dot, then the bytes at 2, 4 and 6; indices past
 * the end are skipped, so "1.2" gives "1.2".
 */
#include "app/file_version.h"

namespace questlist {

std::string FormatFileVersion(std::string_view version) {
  if (version.empty()) return {};
  std::string text(1, version[0]);
  text += '.';
  for (const std::size_t index : {2u, 4u, 6u}) {
    if (index < version.size()) text += version[index];
  }
  return text;
}

std::string FileVersionText() { return FormatFileVersion(QUESTLIST_FILE_VERSION); }

}  // namespace questlist
