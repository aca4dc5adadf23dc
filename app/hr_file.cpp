/*
 * Reads, writes and parses the HR file through C stdio, turning every failure into an EHRFileError
 * whose message names the path, the action and the errno text. Reading returns only the first line
 * with any CR before the LF removed, and it can create a missing file empty. Writing replaces the
 * whole file with the text and CR LF.
 */
#include "app/hr_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "app/c_file.h"

namespace questlist {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, std::string_view action) {
  // Uses errno as it stands, so it must be called straight after the failing call and before
  // anything else can change errno.
  throw EHRFileError("cannot " + std::string(action) + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

std::string ReadHRFile(const std::filesystem::path& path, bool createMissing) {
  const TCFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    // Only a missing file counts as empty; any other open failure is reported as a read error.
    if (errno != ENOENT) Fail(path, "read");
    if (createMissing && !TCFile(std::fopen(path.c_str(), "wb"))) Fail(path, "create");
    return {};
  }
  std::string line;
  // Reading stops at the first LF or at end of file, so later lines are ignored and a file without
  // an LF yields everything in it.
  for (int c = 0; (c = std::fgetc(file.get())) != EOF && c != '\n';) line += static_cast<char>(c);
  if (std::ferror(file.get())) Fail(path, "read");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void WriteHRFile(const std::filesystem::path& path, std::string_view text) {
  TCFile file(std::fopen(path.c_str(), "wb"));
  if (!file) Fail(path, "create");
  const std::string content = std::string(text) + "\r\n";
  if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size()) Fail(path, "write");
  // The file is released from its owner so it is closed only once, and the result of fclose is
  // checked because buffered data can still fail to write at that point.
  if (std::fclose(file.release()) != 0) Fail(path, "write");
}

std::int32_t HRValue(std::string_view text) {
  // from_chars does not accept a leading '+', so the sign is stripped by hand; it would accept a
  // '-' after the stripped '+', so "+-4" has to be rejected here. "+12" becomes "12", which parses
  // to 12.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return 0;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Values outside the int32 range give result_out_of_range and so 0; trailing characters such as
  // the "a" in "4a" leave end short of the end of the text, which also gives 0.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace questlist
