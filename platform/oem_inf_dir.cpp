/*
 * Lists the OEM INF files below a Windows folder, sorted by name. The INF folder is found by
 * scanning and comparing names without regard to case, so it is also found where file names are
 * case-sensitive, and several spellings are all read.
 */
#include "platform/oem_inf_dir.h"

#include <algorithm>
#include <system_error>

#include "platform/ascii_case.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Anything may stand between "oem" and ".inf", even nothing: 7 is the length of "oem.inf".
bool IsOemInfName(const std::string& name) {
  const std::string lower = AsciiLower(name);
  return lower.size() >= 7 && lower.starts_with("oem") && lower.ends_with(".inf");
}

// The entries of `dir` that `keep` accepts; a missing folder gives none.
template <typename Keep>
bool ListDir(const fs::path& dir, Keep keep, std::vector<fs::path>& out, std::string& error) {
  std::error_code ec;
  // Only a clean "does not exist" counts as empty; an error goes on to be reported below.
  if (!fs::exists(dir, ec) && !ec) {
    return true;
  }
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (keep(*it)) {
      out.push_back(it->path());
    }
  }
  if (ec) {
    error = dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

OemInfList ListOemInfFiles(const fs::path& windowsDir) {
  OemInfList list;
  std::vector<fs::path> infDirs;
  const auto isInfDir = [](const fs::directory_entry& e) {
    std::error_code ec;
    return EqualsNoCase(e.path().filename().string(), "inf") && e.is_directory(ec);
  };
  const auto isOemInf = [](const fs::directory_entry& e) {
    std::error_code ec;
    return IsOemInfName(e.path().filename().string()) && e.is_regular_file(ec);
  };
  if (!ListDir(windowsDir, isInfDir, infDirs, list.detail)) {
    list.code = InfResult::kUnreadable;
    return list;
  }
  for (const fs::path& dir : infDirs) {
    if (!ListDir(dir, isOemInf, list.files, list.detail)) {
      list.code = InfResult::kUnreadable;
      // Drops what earlier folders gave, so a failure never carries a partial list.
      list.files.clear();
      return list;
    }
  }
  std::sort(list.files.begin(), list.files.end(), [](const fs::path& a, const fs::path& b) {
    const std::string na = AsciiLower(a.filename().string());
    const std::string nb = AsciiLower(b.filename().string());
    // Equal names from two folders fall back to the full path, which keeps the order fixed.
    return na != nb ? na < nb : a < b;
  });
  return list;
}

}  // namespace platform
