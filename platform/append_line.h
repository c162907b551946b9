#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Appends `line` (which carries its own line end) to `file`, created when missing, with one
// write of the whole line, then flushes it to the disk (fsync; FlushFileBuffers on Windows)
// before returning. Lines of processes appending at once never interleave, and a process
// killed at any moment leaves whole lines: either the line is there or none of it. A short
// write (a full disk) is a failure. On failure `error` names the file and what failed.
bool AppendLineDurably(const std::filesystem::path& file, std::string_view line,
                       std::string& error);

}  // namespace platform
