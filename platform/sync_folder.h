#pragma once

#include <filesystem>

namespace platform {

// Flushes `folder`'s entries to the disk (fsync of the folder; the current one when empty), so
// that a file just created or renamed in it keeps its name after a power loss. POSIX only:
// Windows commits names with the file's own flush. False when the folder cannot be opened or
// synced (errno says why).
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace platform
