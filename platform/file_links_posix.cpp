/*
 * Checks with lstat whether the path itself is a link, and only then asks realpath for the final
 * file.
 */
#include "platform/file_links.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace platform {

std::filesystem::path FileBehindLinks(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return path;
  }
  // A null buffer makes realpath allocate the result, so it is freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace platform
