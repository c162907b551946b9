#include "patch/flash/iso_image_tool.h"

#include <filesystem>
#include <mutex>

#include "patch/run/print.h"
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

std::vector<std::string> ImageToolArguments(const std::string& name) {
  return {"-J", "-R", "-o", AsPath(name) + ".iso", AsPath(name)};
}

void RunImageTool(const IoRequest* context, const std::string& name) {
  platform::ProgramOptions options;
  options.discardOutput = true;
  const platform::ProgramResult run =
      platform::RunProgram(kImageToolProgram, ImageToolArguments(name), options);
  if (run.outcome == platform::ProgramOutcome::kNotStarted) {
    Report(context, DBG_ALWAYS, kColorRed,
           "%s could not be started: install the Debian package %s\n", kImageToolProgram,
           kImageToolPackage);
    Report(context, DBG_TRACE, 0, "%s\n", run.error.c_str());
  } else if (!run.Exited() || run.exitCode != 0) {
    Report(context, DBG_TRACE, 0, "%s ended with %d\n", kImageToolProgram, run.exitCode);
  }
}

bool MakeIsoFile(IoRequest* context) {
  const std::string name = context->Values.ImageBaseName;
  Report(context, DBG_INFO, 0, "--- Make Iso file --- \n");
  ConsolePrint(context, DBG_INFO, 0, "Prepare to generate %s.iso ...\n", name.c_str());
  RunImageTool(context, name);
  if (!ImageExists(name)) {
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
