// Test helper: everything a log file handle received so far (the run context's LogFile in
// tests is a tmpfile()).
#ifndef TESTS_SUPPORT_LOG_TEXT_H
#define TESTS_SUPPORT_LOG_TEXT_H

#include <cstdio>
#include <string>

inline std::string LogText(FILE* log) {
  std::fflush(log);
  std::string text;
  std::rewind(log);
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, log)) > 0) {
    text.append(buffer, got);
  }
  return text;
}

#endif  // TESTS_SUPPORT_LOG_TEXT_H
