#pragma once

#include <string>
#include <string_view>

namespace kura {

// A file name given by a caller with every "\" separator turned into "/". Names are cp932
// bytes, so a 0x5C byte that trails a double-byte character stays as it is.
std::string ToEnginePath(std::string_view name);

// The directory for temporary files, "$TMPDIR" or else "/tmp", always ending in "/" so
// that a file name can be appended.
std::string TemporaryDirectory();

}  // namespace kura
