// Whole text and binary files in and out of memory for the configuration readers.
#ifndef PATCH_AUTOLOAD_TEXT_FILE_H
#define PATCH_AUTOLOAD_TEXT_FILE_H

#include <string>

// The file's bytes; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string& contents);

#endif  // PATCH_AUTOLOAD_TEXT_FILE_H
