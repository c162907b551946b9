/*
 * Starts a program with posix_spawnp and blocks until it ends. RunProgram refuses an empty name or
 * an unusable working directory, settles what posix_spawnp is to run, builds argv and lets
 * SpawnSetup describe the child's signal state, folder and output. An error up to the start comes
 * back through NotStarted; once a child exists, Wait alone decides the result. The caller's own
 * current directory and standard output stay as they are, since those changes take effect in the
 * child.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) {
  return std::generic_category().message(error);
}

bool IsExecutableFile(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// What posix_spawnp gets: an absolute path for a program in our own folder or given as a path,
// else the bare name for its PATH search.
std::string Resolve(std::string_view program, const std::optional<fs::path>& ownDir) {
  // Made absolute here because the child changes folder before it loads the program: with
  // workingDir /w, bin/x would otherwise be looked for as /w/bin/x.
  if (program.find('/') != std::string_view::npos) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(program), ec);
    return ec ? std::string(program) : absolute.string();
  }
  // A copy that is a folder or lacks execute permission is passed over, so the PATH search still
  // gets its turn.
  if (ownDir && IsExecutableFile(*ownDir / program)) {
    return (*ownDir / program).string();
  }
  return std::string(program);
}

// Releases the spawn attributes and file actions on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // A started program gets an empty signal mask and SIGPIPE at its default, whatever state the
  // caller's threads run in.
  int Prepare(const ProgramOptions& options) {
    sigset_t none;
    sigset_t pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Without these two flags the signal mask and the default set given below would have no
    // effect.
    int rc = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The first failing call's code is kept and the later calls are skipped.
    rc = rc != 0 ? rc : ::posix_spawnattr_setsigmask(&attr_, &none);
    rc = rc != 0 ? rc : ::posix_spawnattr_setsigdefault(&attr_, &pipe);
    if (rc == 0 && !options.workingDir.empty()) {
      rc = ::posix_spawn_file_actions_addchdir_np(&actions_, options.workingDir.c_str());
    }
    if (rc == 0 && options.discardOutput) {
      rc = ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    return rc;
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attr_{};
};

ProgramResult NotStarted(std::string error) {
  ProgramResult r;
  r.error = std::move(error);
  return r;
}

ProgramResult Wait(pid_t pid, std::string_view program) {
  int status = 0;
  pid_t done = -1;
  // A signal handled in the caller can interrupt the wait while the program still runs; giving up
  // then would report kWaitFailed and leave the child unreaped.
  do {
    done = ::waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  ProgramResult r;
  if (done < 0) {
    r.outcome = ProgramOutcome::kWaitFailed;
    r.error = std::string(program) + ": cannot wait for it: " + Reason(errno);
  } else if (WIFEXITED(status)) {
    r.outcome = ProgramOutcome::kExited;
    r.exitCode = WEXITSTATUS(status);
  } else {
    r.outcome = ProgramOutcome::kSignalled;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return r;
}

}  // namespace

std::optional<fs::path> OwnProgramDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    return std::nullopt;
  }
  return exe.parent_path();
}

ProgramResult RunProgram(std::string_view program, const std::vector<std::string>& args,
                         const ProgramOptions& options) {
  if (program.empty()) {
    return NotStarted("no program name given");
  }
  std::error_code ec;
  if (!options.workingDir.empty() && !fs::is_directory(options.workingDir, ec)) {
    return NotStarted(std::string(program) + ": working directory " + options.workingDir.string() +
                      " is not a folder");
  }
  const std::string path = Resolve(program, options.ownDir ? options.ownDir : OwnProgramDir());
  // posix_spawnp takes pointers to writable, zero-terminated strings, so argvText owns copies and
  // argv only points into them. argvText must not change from the first data() call until the
  // start, or the pointers dangle.
  std::vector<std::string> argvText;
  argvText.reserve(args.size() + 1);
  argvText.emplace_back(program);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  SpawnSetup setup;
  int rc = setup.Prepare(options);
  pid_t pid = -1;
  if (rc == 0) {
    rc = ::posix_spawnp(&pid, path.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  }
  // posix_spawnp returns its error number and need not set errno, so the text is made from rc.
  if (rc != 0) {
    return NotStarted(std::string(program) + ": cannot start: " + Reason(rc));
  }
  return Wait(pid, program);
}

}  // namespace platform
