// The flash commands as an operator runs them: patch64 in <station>/x64 on an emulated station
// made with kvsim in its sim folder, and the installer image built with the real mkisofs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class FlashE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(WorkDir());
    station_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path WorkDir() const { return station_.Path() / "x64"; }

  // A station of `specs` in x64/sim, where patch64 finds it.
  void MakeStation(const std::vector<std::string>& specs) {
    std::vector<std::string> arguments{"init", "sim"};
    for (const std::string& spec : specs) {
      arguments.push_back("--adapter");
      arguments.push_back(spec);
    }
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, WorkDir(), {}, station_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  Outcome Run(const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {}) {
    const ProcessOutcome run = RunProcess(KV_PATCH64_PATH, arguments, WorkDir(), environment,
                                          station_.Path() / "console.txt");
    return {run.exitCode, run.output, ReadWholeFile((WorkDir() / "patch.log").string())};
  }

  // A driver package folder `name` in the working directory with a few files.
  void MakePackage(const std::string& name) {
    station_.Write("x64/" + name + "/setup.inf", "[Version]\nSignature=\"$Windows NT$\"\n");
    station_.Write("x64/" + name + "/drivers/kvnet.sys", std::string(3000, 'k'));
  }

  // True when `name` is an ISO 9660 image (the primary volume descriptor's identifier).
  bool IsIsoImage(const std::string& name) const {
    const std::string bytes = ReadWholeFile((WorkDir() / name).string());
    return bytes.size() > 32774 && bytes.compare(32769, 5, "CD001") == 0;
  }

  TempDir station_;
};

TEST_F(FlashE2e, MakeIsoBuildsTheImageOfAFolderWithABlankInItsName) {
  MakePackage("drv pkg");
  const Outcome run = Run({"/log", "/mkiso", "drv pkg", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 5) << run.console;
  EXPECT_TRUE(IsIsoImage("drv pkg.iso"));
  EXPECT_TRUE(Contains(run.console, "Prepare to generate drv pkg.iso ...\n")) << run.console;
  EXPECT_TRUE(Contains(run.log, " Make Iso file ----Succeed!\n")) << run.log;
}

// Names that a shell would take apart stay one argument each: the image of exactly that folder
// is built and nothing else runs.
TEST_F(FlashE2e, MakeIsoNameWithShellCharactersStaysOneArgument) {
  for (const std::string name :
       {"a;touch pwned", "q\"uote's", "$(touch pwned)", "`touch pwned`", "-o"}) {
    MakePackage(name);
    const Outcome run = Run({"/mkiso", name});
    EXPECT_EQ(run.exitCode, 5) << name << "\n" << run.console;
    EXPECT_TRUE(IsIsoImage(name + ".iso")) << name;
    EXPECT_FALSE(std::filesystem::exists(WorkDir() / "pwned")) << name;
  }
}

TEST_F(FlashE2e, MakeIsoWithoutMkisofsNamesThePackageAndFails) {
  MakePackage("drv");
  const std::filesystem::path emptyBin = station_.Path() / "empty-bin";
  std::filesystem::create_directories(emptyBin);
  const Outcome run = Run({"/log", "/mkiso", "drv"}, {"PATH=" + emptyBin.string()});
  EXPECT_EQ(run.exitCode, 43) << run.console;
  EXPECT_TRUE(Contains(run.console, "install the Debian package genisoimage")) << run.console;
  EXPECT_FALSE(std::filesystem::exists(WorkDir() / "drv.iso"));
  EXPECT_TRUE(run.log.ends_with("\n#00 Result = 0x2B" + kRecordEnd)) << run.log;
}

TEST_F(FlashE2e, MakeIsoOfAMissingFolderFails) {
  const Outcome run = Run({"/mkiso", "nothing-here"});
  EXPECT_EQ(run.exitCode, 43) << run.console;
  EXPECT_FALSE(std::filesystem::exists(WorkDir() / "nothing-here.iso"));
}

}  // namespace
