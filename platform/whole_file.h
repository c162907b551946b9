#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

enum class FileRead : std::uint8_t {
  kOk = 0,
  kNotFound = 1,    // no such file (or a folder on the way is missing)
  kUnreadable = 2,  // it exists but cannot be read: a folder, no permission, an I/O error
};

// Reads the whole file as bytes. On failure `error` names the file and the reason.
FileRead ReadWholeFile(const std::filesystem::path& file, std::string& content, std::string& error);

}  // namespace platform
