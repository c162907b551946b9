/*
 * Fills a LogStamp through a short-lived handle to the file. If the file cannot be opened or
 * queried, the stamp is returned with its defaults.
 */
#include <windows.h>

#include "launcher/core/result_log.h"

namespace tarnwick {
namespace {

// Widens before shifting, because a DWORD has only 32 bits: high 1 and low 2 give 4,294,967,298.
std::uint64_t Join(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

LogStamp StampOf(const std::filesystem::path& path) {
  LogStamp stamp;
  // Opened for its attributes only, sharing everything: the tool may recreate it meanwhile.
  HANDLE file =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return stamp;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // Identity and size come from one query on the open handle, so they describe the same file even
  // if the path is replaced meanwhile. A failed query still reaches CloseHandle.
  if (::GetFileInformationByHandle(file, &info)) {
    constexpr std::int64_t kNsPerTick = 100;  // FILETIME counts 100 ns ticks
    stamp.exists = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = Join(info.nFileIndexHigh, info.nFileIndexLow);
    stamp.size = static_cast<std::int64_t>(Join(info.nFileSizeHigh, info.nFileSizeLow));
    stamp.modifiedNs = static_cast<std::int64_t>(Join(info.ftLastWriteTime.dwHighDateTime,
                                                      info.ftLastWriteTime.dwLowDateTime)) *
                       kNsPerTick;
    stamp.changedNs = static_cast<std::int64_t>(Join(info.ftCreationTime.dwHighDateTime,
                                                     info.ftCreationTime.dwLowDateTime)) *
                      kNsPerTick;
  }
  ::CloseHandle(file);
  return stamp;
}

}  // namespace tarnwick
