// Where the pool tests keep their SQLite files. Under Wine the Windows edition reaches the
// host's ODBC drivers, which take the file name as a host path: so the tests use /tmp there
// (Wine's drive Z: is /), which both sides read alike.
#ifndef POOL_POOL_TEST_SUPPORT_H
#define POOL_POOL_TEST_SUPPORT_H

#include <filesystem>
#include <string>

namespace pool {

inline std::filesystem::path PoolScratchRoot() {
#ifdef _WIN32
  return "/tmp";
#else
  return std::filesystem::temp_directory_path();
#endif
}

// The path as the driver reads it (forward slashes).
inline std::string DriverPath(const std::filesystem::path& path) {
  return path.generic_string();
}

}  // namespace pool

#endif  // POOL_POOL_TEST_SUPPORT_H
