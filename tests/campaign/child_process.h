// Test helper: a built program started as a process that the test can signal while it runs
// (kill -9 in the middle of a write, Ctrl+C during a burn) and then wait for.
#ifndef TESTS_CAMPAIGN_CHILD_PROCESS_H
#define TESTS_CAMPAIGN_CHILD_PROCESS_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

struct ChildEnd {
  bool exited = false;  // false: ended by a signal
  int exitCode = -1;
  int signal = 0;
};

class ChildProcess {
 public:
  // Starts `program` with `arguments` in `workDir`, `environment` ("NAME=value") on top of the
  // test's own; standard output and error both go to `outputFile`.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workDir, const std::vector<std::string>& environment,
               const std::filesystem::path& outputFile) {
    std::vector<std::string> argStorage{program};
    argStorage.insert(argStorage.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envStorage(environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      envStorage.emplace_back(*entry);  // later duplicates lose: getenv takes the first
    }
    std::vector<char*> argv = Pointers(argStorage);
    std::vector<char*> envp = Pointers(envStorage);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Its own process group, so that a kill can take the helpers it started with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(-pid_, SIGKILL);
      Wait();
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Signal(int number) const { return pid_ > 0 && !ended_ && ::kill(pid_, number) == 0; }
  // Signals the process and every helper it started (an adapter restart under way).
  bool SignalGroup(int number) const { return pid_ > 0 && !ended_ && ::kill(-pid_, number) == 0; }

  // True while the process has not ended (it is reaped when it has).
  bool Running() {
    if (pid_ <= 0 || ended_) {
      return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      Record(status);
      return false;
    }
    return true;
  }

  ChildEnd Wait() {
    if (pid_ > 0 && !ended_) {
      int status = 0;
      if (::waitpid(pid_, &status, 0) == pid_) {
        Record(status);
      }
    }
    return end_;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& storage) {
    std::vector<char*> pointers;
    for (std::string& entry : storage) {
      pointers.push_back(entry.data());
    }
    pointers.push_back(nullptr);
    return pointers;
  }
  void Record(int status) {
    ended_ = true;
    end_.exited = WIFEXITED(status);
    end_.exitCode = end_.exited ? WEXITSTATUS(status) : -1;
    end_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  ChildEnd end_;
};

#endif  // TESTS_CAMPAIGN_CHILD_PROCESS_H
