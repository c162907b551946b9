// Test helper: the eFuse controllers of a station on disk log every program command the silicon
// would refuse or misread (adapters/<n>/efuse-violations.log). A run that left such a log has
// a tool bug, whatever its result says.
#ifndef TESTS_SUPPORT_EFUSE_AUDIT_CHECK_H
#define TESTS_SUPPORT_EFUSE_AUDIT_CHECK_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Fails the test for every adapter of the station in `simDir` with a violation log.
inline void ExpectNoEfuseViolations(const std::filesystem::path& simDir) {
  const std::filesystem::path adapters = simDir / "adapters";
  std::error_code error;
  if (!std::filesystem::is_directory(adapters, error)) {
    return;
  }
  for (const auto& entry : std::filesystem::directory_iterator(adapters, error)) {
    const std::filesystem::path log = entry.path() / "efuse-violations.log";
    if (std::filesystem::exists(log)) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      ADD_FAILURE() << log << ":\n" << text.str();
    }
  }
}

#endif  // TESTS_SUPPORT_EFUSE_AUDIT_CHECK_H
