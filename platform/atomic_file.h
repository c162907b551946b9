#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces `file` with `content` so that a reader sees either the old or the new file, never a
// part of one, even when the machine stops in between: the text goes to a temporary file beside
// it, is flushed to the disk, and is renamed over the old one. The file keeps its permission bits
// (a new file gets 0644). On failure the old file is left as it was, no temporary file remains,
// and `error` says what failed.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view content,
                           std::string& error);

}  // namespace platform
