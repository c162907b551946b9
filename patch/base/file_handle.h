// A C file that closes itself.
#ifndef PATCH_BASE_FILE_HANDLE_H
#define PATCH_BASE_FILE_HANDLE_H

#include <cstdio>
#include <memory>

// The result of fclose is dropped, so a writer that must notice a late write error has to flush
// first.
struct FileCloser {
  void operator()(FILE* file) const {
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

using FileHandle = std::unique_ptr<FILE, FileCloser>;

// A failed open gives an empty handle.
inline FileHandle OpenFile(const char* path, const char* mode) {
  return FileHandle(std::fopen(path, mode));
}

#endif  // PATCH_BASE_FILE_HANDLE_H
