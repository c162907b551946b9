#include "platform/file_links.h"

#include <system_error>

namespace platform {

// std::filesystem resolves symbolic links and junctions with the system's own calls here.
std::filesystem::path FileBehindLinks(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec) || ec) {
    return path;
  }
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

}  // namespace platform
