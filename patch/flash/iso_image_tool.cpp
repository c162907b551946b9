#include "patch/flash/iso_image_tool.h"

#include <filesystem>
#include <mutex>

#include "patch/base/print.h"
#include "platform/process.h"

namespace {

std::string AsPath(const std::string& name) {
  return !name.empty() && name.front() == '-' ? "./" + name : name;
}

bool ImageExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name + ".iso", error);
}

std::mutex& BuildLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// mkisofs writes beside the image, and the result is renamed into place only once it is whole:
// a job of a parallel run that finds <name>.iso must never take one still being written, and a
// build that fails half-way must not leave a partial image for later runs to take.
std::vector<std::string> ImageToolArguments(const std::string& name) {
  return {"-J", "-R", "-o", AsPath(name) + ".iso.partial", AsPath(name)};
}

bool RunImageTool(const IoRequest* context, const std::string& name) {
  platform::ProgramOptions options;
  options.discardOutput = true;
  const platform::ProgramResult run =
      platform::RunProgram(kImageToolProgram, ImageToolArguments(name), options);
  const std::string partial = AsPath(name) + ".iso.partial";
  std::error_code error;
  bool built = false;
  if (run.outcome != platform::ProgramOutcome::kNotStarted && run.Exited() && run.exitCode == 0) {
    std::filesystem::rename(partial, AsPath(name) + ".iso", error);
    built = !error;
  } else {
    std::filesystem::remove(partial, error);
  }
  if (run.outcome == platform::ProgramOutcome::kNotStarted) {
    Report(context, DBG_ALWAYS, kColorRed,
           "%s could not be started: install the Debian package %s\n", kImageToolProgram,
           kImageToolPackage);
    Report(context, DBG_TRACE, 0, "%s\n", run.error.c_str());
  } else if (!run.Exited() || run.exitCode != 0) {
    Report(context, DBG_TRACE, 0, "%s ended with %d\n", kImageToolProgram, run.exitCode);
  }
  return built;
}

bool MakeIsoFile(IoRequest* context) {
  const std::string name = context->Values.ImageBaseName;
  Report(context, DBG_INFO, 0, "--- Make Iso file --- \n");
  ConsolePrint(context, DBG_INFO, 0, "Prepare to generate %s.iso ...\n", name.c_str());
  // A failed build keeps an older image in place; it must not count as made now.
  if (!RunImageTool(context, name) || !ImageExists(name)) {
    Report(context, DBG_INFO, 0, "Please check driver package is exist !!!\n");
    Report(context, DBG_INFO, kColorRed, " Make Iso file ---- Failed !!! \n");
    return false;
  }
  Report(context, DBG_INFO, kColorYellow, " Make Iso file ----Succeed!\n");
  return true;
}

void BuildImageOnce(const IoRequest* context, const std::string& name) {
  const std::lock_guard<std::mutex> hold(BuildLock());
  if (!ImageExists(name)) {
    RunImageTool(context, name);
  }
}
