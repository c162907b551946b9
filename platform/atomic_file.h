#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces `file` with `content` so that a reader sees either the old or the new file, never a
// part of one, even when the machine stops in between: the text goes to a temporary file beside
// it, is flushed to the disk, and is renamed over the old one (MoveFileExW with write-through on
// Windows). On Linux the file keeps its permission bits (a new file gets 0644). On failure the old
// file is left as it was, no temporary file remains, and `error` says what failed.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view content,
                           std::string& error);

enum class ReplaceOutcome : std::uint8_t {
  kFailed = 0,    // the old file is as it was
  kReplaced = 1,  // the new file is in place, but the folder could not be synced afterwards
  kDurable = 2,   // the new file is in place and the rename is on the disk
};

// Called between the steps of a replace (null: nothing), for tests that stop a run there.
struct ReplaceHooks {
  void (*beforeRename)() = nullptr;
  void (*afterRename)() = nullptr;
};

// ReplaceFileAtomically, telling apart a replace whose folder sync failed.
ReplaceOutcome ReplaceFileWithHooks(const std::filesystem::path& file, std::string_view content,
                                    const ReplaceHooks& hooks, std::string& error);

}  // namespace platform
