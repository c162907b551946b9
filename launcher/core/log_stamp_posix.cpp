/*
 * Fills a LogStamp from stat; a path that cannot be queried gives the default stamp. Times join
 * seconds and nanoseconds: 2 s and 5 ns become 2,000,000,005.
 */
#include <sys/stat.h>

#include "launcher/core/result_log.h"

namespace tarnwick {

LogStamp StampOf(const std::filesystem::path& path) {
  struct stat info {};
  LogStamp stamp;
  if (::stat(path.c_str(), &info) != 0) {
    return stamp;
  }
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modifiedNs = info.st_mtim.tv_sec * kNsPerSecond + info.st_mtim.tv_nsec;
  stamp.changedNs = info.st_ctim.tv_sec * kNsPerSecond + info.st_ctim.tv_nsec;
  return stamp;
}

}  // namespace tarnwick
