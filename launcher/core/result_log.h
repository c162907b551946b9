#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// What one result line of patch.log says about the run.
enum class ResultOutcome : std::uint8_t {
  kSuccess = 0,           // code 0x00
  kSelectiveSuspend = 1,  // code 0x1C: selective suspend was switched off, run again
  kFailure = 2,           // any other code
};

// A line of the result record "#NN Result = 0xCC" (line end removed): it counts only when it
// begins with "#" and the text after its first four characters begins with "Result"; its last
// four characters are the code. Empty for every other line.
std::optional<ResultOutcome> ClassifyResultLine(std::string_view line);

// Reads a text file line by line, line ends (LF or CR LF) removed; false when it cannot be opened.
bool ReadLogLines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Enough of a file's identity to tell whether a program rewrote it while it ran: the tool
// deletes and recreates its log, which gives a new file identity even where file times are
// coarse. POSIX: device and inode; Windows: volume serial number and file index.
struct LogStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const LogStamp&) const = default;
};

LogStamp StampOf(const std::filesystem::path& path);

}  // namespace tarnwick
