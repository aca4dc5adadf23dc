#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// The file "HR.txt" that keeps the player's HR between runs of the window: its first line
// is the text of the HR box followed by CR LF.
namespace questlist {

inline constexpr std::string_view kHRFileName = "HR.txt";

// A failure to read, create or write the HR file; the message names the file and the reason.
class EHRFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first line of the HR file `path` without its line break. A missing file is created
// empty (when `createMissing`) and gives "". Throws EHRFileError.
std::string ReadHRFile(const std::filesystem::path& path, bool createMissing);

// Replaces the HR file `path` with `text` and CR LF. Throws EHRFileError.
void WriteHRFile(const std::filesystem::path& path, std::string_view text);

// `text` as a signed 32-bit decimal number (an optional sign and digits), or 0 when it is
// not one.
std::int32_t HRValue(std::string_view text);

}  // namespace questlist
