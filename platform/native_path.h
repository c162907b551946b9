// Paths written the Windows way ("..\KvPGtoolUI.cfg") as this system opens them.
#ifndef PLATFORM_NATIVE_PATH_H
#define PLATFORM_NATIVE_PATH_H

#include <string>
#include <string_view>

// Every backslash read as a slash.
std::string NativePath(std::string_view path);

#endif  // PLATFORM_NATIVE_PATH_H
