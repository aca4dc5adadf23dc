/*
 * Finds the sample site folder relative to the running executable. Two places are tried in order
 * and the first one that is a directory wins; otherwise the error names both places.
 */
#include "app/sample_site_folder.h"

#include <stdexcept>

namespace questlist {

std::filesystem::path SampleSiteFolder() {
  // /proc/self/exe is a Linux symbolic link to the running executable; read_symlink throws
  // std::filesystem::filesystem_error when it cannot be read.
  const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  // The folder beside the executable is tried first, so a build tree's copy wins over an installed
  // one.
  const std::filesystem::path candidates[] = {programFolder / "site",
                                              programFolder / ".." / "share" / "questlist" / "site"};
  for (const std::filesystem::path& candidate : candidates) {
    // lexically_normal turns "bin/../share/questlist/site" into "share/questlist/site" without
    // touching the file system.
    if (std::filesystem::is_directory(candidate)) return candidate.lexically_normal();
  }
  throw std::runtime_error("the sample site is neither in " + candidates[0].string() + " nor in " +
                           candidates[1].lexically_normal().string());
}

}  // namespace questlist
