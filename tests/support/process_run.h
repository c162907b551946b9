// Test helper: runs a built program as a process in a given directory, with extra environment
// variables, and collects its exit code, standard output and standard error.
#ifndef TESTS_SUPPORT_PROCESS_RUN_H
#define TESTS_SUPPORT_PROCESS_RUN_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/stdout_capture.h"

extern char** environ;

struct ProcessOutcome {
  int exitCode = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs `program` with `arguments` (after the program name) in `workDir`; `environment` entries
// ("NAME=value") come on top of the test's own environment. Standard output goes through
// `outputFile`, standard error through `outputFile` with ".err" added; both are overwritten.
// The outcome holds both streams with LF line ends, whichever edition wrote them.
inline ProcessOutcome RunProcess(const Program& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workDir,
                                 const std::vector<std::string>& environment,
                                 const std::filesystem::path& outputFile) {
  std::vector<std::string> storage(program.command);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : storage) {
    argv.push_back(entry.data());
  }
  argv.push_back(nullptr);

  std::vector<std::string> envStorage(environment);
  auto overridden = [&](const std::string& entry) {
    for (const std::string& own : environment) {
      const size_t nameEnd = own.find('=');
      if (entry.compare(0, nameEnd + 1, own, 0, nameEnd + 1) == 0) {
        return true;
      }
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) {
      envStorage.emplace_back(*entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& entry : envStorage) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string errorFile = outputFile.string() + ".err";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProcessOutcome outcome;
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, storage.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  const std::string& name = program.command.back();
  EXPECT_EQ(spawned, 0) << name;
  if (spawned != 0) {
    return outcome;
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << name << " ended by signal " << WTERMSIG(status);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.output = AsWritten(program, ReadWholeFile(outputFile.string()));
  outcome.errors = AsWritten(program, ReadWholeFile(errorFile));
  // Under the ASan+UBSan preset GCC's UBSan runtime writes its reports to standard error (it
  // ignores log_path beside ASan) and exits with 1: a child's report fails the test even where
  // the test expected the child to fail.
  EXPECT_EQ(outcome.errors.find(": runtime error: "), std::string::npos)
      << name << " reported undefined behaviour:\n"
      << outcome.errors;
  return outcome;
}

#endif  // TESTS_SUPPORT_PROCESS_RUN_H
