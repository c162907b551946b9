// Test helper: a fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. The one temporary-folder helper of every test.
#ifndef TESTS_SUPPORT_TEMP_DIR_H
#define TESTS_SUPPORT_TEMP_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#ifdef _WIN32
#include <random>
#endif

class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp in mingw-w64: random names until one is new.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("kvtest-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
      }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) {
      std::filesystem::remove_all(path_, ignored);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory; empty when it could not be made.
  const std::filesystem::path& Path() const {
    return path_;
  }
  const std::filesystem::path& path() const {
    return path_;
  }

  // The path of `name` inside the directory, as text.
  std::string operator/(const std::string& name) const {
    return (path_ / name).string();
  }

  // Writes `text` to `name` (relative to the directory, parents created); returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

#endif  // TESTS_SUPPORT_TEMP_DIR_H
