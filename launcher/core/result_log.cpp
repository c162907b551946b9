/*
 * Reads the tool's log into lines and classifies a single line as a result or as nothing. The two
 * functions share no state: a caller first collects the lines, then passes each one on.
 */
#include "launcher/core/result_log.h"

#include <fstream>

namespace tarnwick {
namespace {

constexpr std::size_t kIndexPrefix = 4;  // "#", two hex digits of the adapter index, a blank
constexpr std::size_t kCodeLength = 4;   // "0x" and two hex digits

}  // namespace

std::optional<ResultOutcome> ClassifyResultLine(std::string_view line) {
  // The length test must precede substr, which throws when its start lies past the end, as for
  // "#0".
  if (!line.starts_with('#') || line.size() < kIndexPrefix ||
      !line.substr(kIndexPrefix).starts_with("Result")) {
    return std::nullopt;
  }
  // An accepted line has at least ten characters, so this subtraction cannot wrap.
  const std::string_view code = line.substr(line.size() - kCodeLength);
  if (code == "0x00") {
    return ResultOutcome::kSuccess;
  }
  if (code == "0x1C") {
    return ResultOutcome::kSelectiveSuspend;
  }
  return ResultOutcome::kFailure;
}

bool ReadLogLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return true;
}

}  // namespace tarnwick
