/*
 * Swaps characters one for one in a copy, keeping the length.
 */
#include "platform/native_path.h"

#include <algorithm>

std::string NativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}
