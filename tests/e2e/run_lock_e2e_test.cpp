// Two runs in one folder take turns: a run started while another holds the folder's lock file
// says once that it waits, touches nothing (the other run's log stays whole), then runs as usual.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace KV_UNITY_ID {

const std::string kWaitNote =
    "Another PG tool run is working in this folder: waiting for it to end ...\n";

// Starts patch64 with `arguments` in `dir`, standard output into `output`; does not wait.
pid_t StartPatch64(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                   const std::filesystem::path& output) {
  std::vector<std::string> storage{KV_PATCH64_PATH};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : storage) {
    argv.push_back(entry.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  EXPECT_EQ(posix_spawn(&child, KV_PATCH64_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int WaitForExit(pid_t child) {
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RunLock, SecondRunWaitsForTheFirstAndKeepsItsLogWhole) {
  TempDir root;
  const std::filesystem::path dir = root.Path() / "x64";
  std::filesystem::create_directories(dir);
  root.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  // The first run, in the middle of its work: it holds the lock and has written part of its log.
  auto first = std::make_unique<platform::FileLock>(dir / "patch.lock", nullptr);
  ASSERT_TRUE(first->held());
  const std::string firstLog = "the first run's log, not ended yet\n";
  root.Write("x64/patch.log", firstLog);

  const std::filesystem::path output = root.Path() / "second.txt";
  const pid_t second = StartPatch64({"/log", "/h"}, dir, output);
  ASSERT_GT(second, 0);
  // Until it says that it waits, or ends without waiting (which fails below).
  int status = 0;
  pid_t ended = 0;
  while (ReadWholeFile(output.string()).find(kWaitNote) == std::string::npos &&
         (ended = waitpid(second, &status, WNOHANG)) == 0) {
    std::this_thread::yield();
  }
  ASSERT_EQ(ended, 0) << "the second run did not wait: " << ReadWholeFile(output.string());
  EXPECT_EQ(ReadWholeFile((dir / "patch.log").string()), firstLog);

  first.reset();
  EXPECT_EQ(WaitForExit(second), 5);
  const std::string console = ReadWholeFile(output.string());
  EXPECT_EQ(console.find(kWaitNote), console.rfind(kWaitNote)) << "said once";
  const std::string log = ReadWholeFile((dir / "patch.log").string());
  EXPECT_EQ(log.find(firstLog), std::string::npos) << "its own log, recreated";
  EXPECT_NE(log.find("#00 Result = 0x05"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(dir / "patch.lock"));
}

TEST(RunLock, RunAloneSaysNothingAboutWaiting) {
  TempDir root;
  const std::filesystem::path dir = root.Path() / "x64";
  std::filesystem::create_directories(dir);
  root.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  const std::filesystem::path output = root.Path() / "out.txt";
  EXPECT_EQ(WaitForExit(StartPatch64({"/log", "/h"}, dir, output)), 5);
  EXPECT_EQ(ReadWholeFile(output.string()).find("waiting"), std::string::npos);
}

}  // namespace KV_UNITY_ID
