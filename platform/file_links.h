#pragma once

#include <filesystem>

namespace platform {

// The file `path` names once links are followed, so that a file shared through a link is
// rewritten and locked where it lives, not replaced by a copy beside the link. `path` itself when
// it is no link (or a link to nothing).
std::filesystem::path FileBehindLinks(const std::filesystem::path& path);

}  // namespace platform
