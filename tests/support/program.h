// Test helper: the command that starts a program under test. By default patch64 is the Linux
// program this build made; KV_PATCH64 names another build of it (the Windows edition's
// patch64.exe) and KV_PATCH64_RUNNER the launcher that starts it (/usr/lib/wine/wine64), so the
// same end-to-end tests drive either edition.
#ifndef TESTS_SUPPORT_PROGRAM_H
#define TESTS_SUPPORT_PROGRAM_H

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/stdout_capture.h"

struct Program {
  // A program started directly, by its path.
  Program(std::string path) : command{std::move(path)} {}  // NOLINT: a path is a program
  Program(const char* path) : command{path} {}             // NOLINT: a path is a program

  std::vector<std::string> command;  // the launcher (if any), then the program's path
  // The Windows edition writes its text files and standard streams with CR LF line ends.
  bool windowsEdition = false;
};

// The value of environment variable `name`, empty when it is not set.
inline std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

#ifdef KV_PATCH64_PATH
// The patch64 the tests run: KV_PATCH64 (under KV_PATCH64_RUNNER) when set, else this build's.
inline Program Patch64Program() {
  const std::string path = EnvironmentValue("KV_PATCH64");
  if (path.empty()) {
    return Program(KV_PATCH64_PATH);
  }
  Program program(path);
  const std::string runner = EnvironmentValue("KV_PATCH64_RUNNER");
  if (!runner.empty()) {
    program.command.insert(program.command.begin(), runner);
  }
  program.windowsEdition = path.ends_with(".exe");
  return program;
}

// True when the tests run the Windows edition of patch64.
inline bool WindowsEditionUnderTest() {
  return Patch64Program().windowsEdition;
}
#endif

// `text` as written by `program`, with the Windows edition's CR LF line ends made LF, so the
// tests compare one text for both editions.
inline std::string AsWritten(const Program& program, const std::string& text) {
  if (!program.windowsEdition) {
    return text;
  }
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      plain.push_back(text[i]);
    }
  }
  return plain;
}

#ifdef KV_PATCH64_PATH
// A text file that patch64 wrote (patch.log), with LF line ends.
inline std::string ReadPatch64Text(const std::filesystem::path& file) {
  return AsWritten(Patch64Program(), ReadWholeFile(file.string()));
}
#endif

#endif  // TESTS_SUPPORT_PROGRAM_H
