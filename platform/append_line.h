#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Appends `line` (which carries its own line end) to `file`, created when missing, with one
// write, then flushes it to the disk (fsync; FlushFileBuffers on Windows) before returning.
// Lines of processes appending at once never interleave, and a process killed at any moment
// leaves whole lines: either the line is there or none of it. On Linux a line of up to 4 KiB
// that would span two blocks of the file is moved to the next block by blanks before it (a
// write is cut by kill -9 only between blocks); a kill between the blanks and the line leaves
// blanks, which the next line follows. A file that ends inside a line gets a line end first, so
// that nothing of it is lost or joined to the new line. A short write (a full disk) is a
// failure and takes its part back out. On failure `error` names the file and what failed.
bool AppendLineDurably(const std::filesystem::path& file, std::string_view line,
                       std::string& error);

// A write is cut by kill -9 only between blocks of this size.
inline constexpr uint64_t kAppendBlock = 4096;

// What both editions write before a line of `lineSize` bytes, given the file's `size` and its
// last bytes `tail` (up to kAppendBlock of them; `tailIsWholeFile` when they are all of it):
// a line end when the file ends inside a line, then the blanks that move a line of up to a
// block to the start of the next block when it would span two.
std::string AppendLead(std::string_view tail, bool tailIsWholeFile, uint64_t size, size_t lineSize);

// The same when the file's last bytes cannot be read: a non-empty file is taken to end inside a
// line, since a line end too many loses nothing.
std::string AppendLeadAfterUnreadableTail(uint64_t size, size_t lineSize);

}  // namespace platform
