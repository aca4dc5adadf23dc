/*
 * Builds the paths of a table's three files from its path and the engine's extensions, and finds
 * existing files whose names differ only in ASCII case. The directory reads use std::filesystem
 * with error codes, so an unreadable directory gives back the path as written, or no names,
 * instead of throwing.
 */
#include "engine/storage/tables/table_file_names.h"

#include <filesystem>
#include <system_error>

#include "engine/storage/formats/names.h"

namespace kura {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // Strictly longer: a file named just the extension would leave an empty table name, so it does
  // not count.
  return text.size() > suffix.size() && SameNameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// What comes before the name of `path`, its last "/" included; empty for a bare name.
std::string_view DirectoryPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // "/srv/t" gives "/srv/" and "t" gives "", so a found file name can be appended directly.
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

}  // namespace

TTableFileNames TableFileNames(const TDataEngine& engine, std::string_view tablePath, TTableFileSet set) {
  const std::string base(tablePath);
  switch (set) {
    case TTableFileSet::tfsTemporary:
      return {base + engine.TableDataTempExtension(), base + engine.TableIndexTempExtension(),
              base + engine.TableBlobTempExtension()};
    case TTableFileSet::tfsBackup:
      return {base + engine.TableDataBackupExtension(), base + engine.TableIndexBackupExtension(),
              base + engine.TableBlobBackupExtension()};
    case TTableFileSet::tfsTable:
      break;
  }
  return {base + engine.TableDataExtension(), base + engine.TableIndexExtension(), base + engine.TableBlobExtension()};
}

std::string FindFileIgnoringCase(std::string_view path) {
  std::error_code error;
  // An exact match wins without a scan; when exists() fails, error is set and the scan below still
  // runs.
  if (std::filesystem::exists(std::filesystem::path(path), error)) return std::string(path);
  const std::string_view name = FilePart(path);
  const std::string directory(DirectoryPart(path));
  // An empty directory part scans "." and keeps the result a bare name. The first case-insensitive
  // match in iteration order is taken when several exist.
  for (std::filesystem::directory_iterator entry(directory.empty() ? "." : directory, error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string candidate = entry->path().filename().native();
    if (SameNameIgnoringCase(candidate, name)) return directory + candidate;
  }
  return std::string(path);
}

TTableFileNames FindFilesIgnoringCase(TTableFileNames names) {
  return {FindFileIgnoringCase(names.data), FindFileIgnoringCase(names.index), FindFileIgnoringCase(names.blob)};
}

std::vector<std::string> FileNamesWithExtension(const std::string& directory, std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    std::error_code typeError;
    // is_regular_file gets its own error code so a failing type check skips that entry instead of
    // ending the loop.
    if (!EndsWithIgnoringCase(name, extension) || !entry->is_regular_file(typeError)) continue;
    names.push_back(name.substr(0, name.size() - extension.size()));
  }
  return names;
}

std::string_view FilePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace kura
