// Test helper: files of the source tree (golden files), found from the source folder the build
// names (KV_SOURCE_DIR), else from this header's own path.
#ifndef TESTS_SUPPORT_SOURCE_PATH_H
#define TESTS_SUPPORT_SOURCE_PATH_H

#include <filesystem>

// The top of the source tree. The build names it; __FILE__ alone may be relative to the
// compiler's directory (compiler caches rewrite absolute paths).
inline std::filesystem::path SourceRoot() {
#ifdef KV_SOURCE_DIR
  return std::filesystem::path(KV_SOURCE_DIR);
#else
  // This file is <root>/tests/support/source_path.h.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
#endif
}

#endif  // TESTS_SUPPORT_SOURCE_PATH_H
