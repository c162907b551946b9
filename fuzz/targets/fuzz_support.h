// Helpers shared by the fuzz targets: a scratch file for parsers that read a path, and a check
// that stops the run (so libFuzzer keeps the input) when a parser breaks its own promise.
#ifndef FUZZ_TARGETS_FUZZ_SUPPORT_H
#define FUZZ_TARGETS_FUZZ_SUPPORT_H

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// A file of this process, rewritten for every input and removed at exit. It lives in memory
// (/dev/shm) where there is such a folder: writers that flush to disk would slow the run down.
class ScratchFile {
 public:
  explicit ScratchFile(std::string_view name)
      : path_(Folder() / ("kvfuzz-" + std::to_string(::getpid()) + "-" + std::string(name))) {}
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::filesystem::path& Write(const uint8_t* data, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::fprintf(stderr, "fuzz: cannot write %s\n", path_.c_str());
      std::abort();
    }
    return path_;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path Folder() {
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored)) {
      return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
  }

  std::filesystem::path path_;
};

// A broken promise is a finding like a crash: report it and abort.
inline void Require(bool holds, const char* promise) {
  if (!holds) {
    std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
    std::abort();
  }
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

#endif  // FUZZ_TARGETS_FUZZ_SUPPORT_H
