/*
 * Reads a file in chunks into a string, replacing what it held.
 */
#include "patch/autoload/text_file.h"

#include <cstdio>

#include "patch/base/file_handle.h"

bool ReadWholeFile(const char* path, std::string& contents) {
  FileHandle file = OpenFile(path, "rb");
  if (!file) {
    return false;
  }
  contents.clear();
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    contents.append(buffer, got);
  }
  // fread returns 0 at the end and on errors alike; after an error contents may be partial.
  return std::ferror(file.get()) == 0;
}
