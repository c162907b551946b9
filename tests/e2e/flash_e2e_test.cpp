// The flash commands as an operator runs them: patch64 in <station>/x64 on an emulated station
// made with kvsim in its sim folder, and the installer image built with the real mkisofs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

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
    const ProcessOutcome run = RunProcess(Patch64Program(), arguments, WorkDir(), environment,
                                          station_.Path() / "console.txt");
    return {run.exitCode, run.output, ReadPatch64Text(WorkDir() / "patch.log")};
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

// A builder that dies half-way leaves neither a partial image nor a success: an older image
// stays as it was and the command fails.
TEST_F(FlashE2e, MakeIsoWhoseBuilderFailsHalfWayKeepsTheOldImageAndFails) {
  MakePackage("drv");
  station_.Write("x64/drv.iso", "old image");
  const std::filesystem::path fakeBin = station_.Path() / "fake-bin";
  // Writes a piece of output to the file after -o, then fails.
  station_.Write("fake-bin/mkisofs",
                 "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\n"
                 "printf partial > \"$2\"\nexit 1\n");
  std::filesystem::permissions(fakeBin / "mkisofs", std::filesystem::perms::owner_all);
  const Outcome run =
      Run({"/log", "/mkiso", "drv"}, {"PATH=" + fakeBin.string() + ":/usr/bin:/bin"});
  EXPECT_EQ(run.exitCode, 43) << run.console;
  EXPECT_EQ(ReadWholeFile((WorkDir() / "drv.iso").string()), "old image");
  for (const auto& entry : std::filesystem::directory_iterator(WorkDir())) {
    EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
  }
}

TEST_F(FlashE2e, MakeIsoOfAMissingFolderFails) {
  const Outcome run = Run({"/mkiso", "nothing-here"});
  EXPECT_EQ(run.exitCode, 43) << run.console;
  EXPECT_FALSE(std::filesystem::exists(WorkDir() / "nothing-here.iso"));
}

constexpr const char* kW25q16 = "flash=W25Q16CV/W25Q16JV";
constexpr size_t kW25q16Bytes = 2 * 1024 * 1024;

// The image layout on the flash: the ISO's volume space size and root directory length, 0xFF to
// 4096, the ISO, 0xFF to the end.
std::string ExpectedFlash(const std::string& iso, size_t flashBytes) {
  std::string image(flashBytes, '\xFF');
  image.replace(0, 4, iso.substr(32848, 4));
  image.replace(4, 4, iso.substr(32934, 4));
  image.replace(4096, iso.size(), iso);
  return image;
}

class FlashImageE2e : public FlashE2e {
 protected:
  std::string FlashBin(int adapter) const {
    return ReadWholeFile(
        (WorkDir() / "sim" / "adapters" / std::to_string(adapter) / "flash.bin").string());
  }
  void SetFlashByte(int adapter, size_t offset, char value) {
    std::fstream file(WorkDir() / "sim" / "adapters" / std::to_string(adapter) / "flash.bin",
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(value);
  }
  // pkg.iso built by the tool with mkisofs from a small package folder.
  std::string MakeImage() {
    MakePackage("pkg");
    const Outcome made = Run({"/mkiso", "pkg"});
    EXPECT_EQ(made.exitCode, 5) << made.console;
    return ReadWholeFile((WorkDir() / "pkg.iso").string());
  }
  void AddFault(int adapter, const std::string& fault) {
    const ProcessOutcome added =
        RunProcess(KV_KVSIM_PATH, {"fault", "sim", std::to_string(adapter), fault}, WorkDir(), {},
                   station_.Path() / "kvsim.txt");
    ASSERT_EQ(added.exitCode, 0) << fault;
  }
  static std::string Record(const std::vector<int>& codes) {
    std::string record;
    char line[64];
    for (size_t i = 0; i < codes.size(); ++i) {
      std::snprintf(line, sizeof line, "\n#%02zu Result = 0x%02X", i, codes[i]);
      record += line;
    }
    return record + kRecordEnd;
  }
};

TEST_F(FlashImageE2e, WriteLaysTheImageOutVerifyPassesAndFindsAChangedByte) {
  MakeStation({std::string("chip=KVL3330vC,") + kW25q16});
  const std::string iso = MakeImage();
  ASSERT_GT(iso.size(), 32938u);
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/#", "0", "/log"});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  EXPECT_TRUE(write.log.ends_with(Record({0}))) << write.log;
  EXPECT_TRUE(FlashBin(0) == ExpectedFlash(iso, kW25q16Bytes));
  // Output that is not a terminal gets no progress line.
  EXPECT_FALSE(Contains(write.console, "Proceeding")) << write.console;

  const Outcome verify = Run({"/flash", "/verify", "pkg.iso", "/#", "0", "/log"});
  EXPECT_EQ(verify.exitCode, 0) << verify.console;
  EXPECT_TRUE(verify.log.ends_with(Record({0}))) << verify.log;

  SetFlashByte(0, 4096 + iso.size() / 2, static_cast<char>(~iso[iso.size() / 2]));
  const Outcome changed = Run({"/flash", "/verify", "pkg.iso", "/#", "0", "/log"});
  EXPECT_TRUE(changed.log.ends_with(Record({40}))) << changed.log;

  // A byte written after the image end is found by the blank check.
  SetFlashByte(0, 4096 + iso.size() / 2, iso[iso.size() / 2]);
  SetFlashByte(0, kW25q16Bytes - 1, 0x00);
  const Outcome tail = Run({"/flash", "/verify", "pkg.iso", "/#", "0", "/log"});
  EXPECT_TRUE(tail.log.ends_with(Record({40}))) << tail.log;
}

TEST_F(FlashImageE2e, EveryTransportModeWritesTheSameFlash) {
  const std::vector<std::vector<std::string>> modes{{}, {"/swwf"}, {"/legacywf"}};
  for (const std::vector<std::string>& mode : modes) {
    const std::string name = mode.empty() ? "hardware" : mode[0];
    SCOPED_TRACE(name);
    std::filesystem::remove_all(WorkDir() / "sim");
    MakeStation({std::string("chip=KVL3330vC,") + kW25q16});
    const std::string iso = MakeImage();
    std::vector<std::string> arguments{"/flash", "/wr", "pkg", "/#", "0", "/log"};
    arguments.insert(arguments.end(), mode.begin(), mode.end());
    const Outcome write = Run(arguments);
    EXPECT_EQ(write.exitCode, 0) << write.console;
    EXPECT_TRUE(write.log.ends_with(Record({0}))) << write.log;
    EXPECT_TRUE(FlashBin(0) == ExpectedFlash(iso, kW25q16Bytes));
  }
}

TEST_F(FlashImageE2e, WriteBuildsAMissingImageFromItsFolder) {
  MakeStation({std::string("chip=KVL3330vC,") + kW25q16});
  MakePackage("drv");
  const Outcome write = Run({"/flash", "/wr", "drv", "/#", "0", "/log", "/dbgmsg", "10"});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  EXPECT_TRUE(Contains(write.console, "#0 Prepare to generate drv.iso ...\n")) << write.console;
  const std::string iso = ReadWholeFile((WorkDir() / "drv.iso").string());
  ASSERT_GT(iso.size(), 32938u);
  EXPECT_TRUE(write.log.ends_with(Record({0}))) << write.log;
  EXPECT_TRUE(FlashBin(0) == ExpectedFlash(iso, kW25q16Bytes));
}

// Page 0x12 lies in the ISO file: its program command leaves it unchanged. Once: the retry pass
// erases the chip and writes the image again. Every time: three retry passes, then the failure.
TEST_F(FlashImageE2e, APageThatFailsToProgramOnceIsWrittenByTheRetryPass) {
  MakeStation({std::string("chip=KVL3330vC,") + kW25q16});
  const std::string iso = MakeImage();
  AddFault(0, "flash-program,page=12,count=1");
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/#", "0", "/log", "/dbgmsg", "10"});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  EXPECT_TRUE(Contains(write.console, "#0 PG Flash Failed !!! retry 1-times start...\n"))
      << write.console;
  EXPECT_FALSE(Contains(write.console, "retry 2-times")) << write.console;
  EXPECT_TRUE(write.log.ends_with(Record({0}))) << write.log;
  EXPECT_TRUE(FlashBin(0) == ExpectedFlash(iso, kW25q16Bytes));
}

TEST_F(FlashImageE2e, APageThatNeverProgramsEndsWithTheFailureAfterThreeRetryPasses) {
  MakeStation({std::string("chip=KVL3330vC,") + kW25q16});
  MakeImage();
  AddFault(0, "flash-program,page=12,count=ever");
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/#", "0", "/log", "/dbgmsg", "10"});
  EXPECT_TRUE(Contains(write.console, "#0 PG Flash Failed !!! retry 3-times start...\n"))
      << write.console;
  EXPECT_FALSE(Contains(write.console, "retry 4-times")) << write.console;
  EXPECT_TRUE(Contains(write.log, "#0 PG Flash Failed !!! retry times exceed\n")) << write.log;
  EXPECT_TRUE(write.log.ends_with(Record({0x22}))) << write.log;
}

TEST_F(FlashImageE2e, AllAdaptersAreWrittenInParallel) {
  const std::string spec = std::string(",") + kW25q16;
  MakeStation({"chip=KVL3330vC,hub=1,port=1" + spec, "chip=KVL3330vC,hub=1,port=2" + spec,
               "chip=KVL3360,hub=1,port=3" + spec, "chip=KVL3320B,hub=1,port=4" + spec});
  const std::string iso = MakeImage();
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/all", "/log", "/dbgmsg", "10"});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  EXPECT_TRUE(Contains(write.console, " --- Parallel ---\n")) << write.console;
  EXPECT_TRUE(write.log.ends_with(Record({0, 0, 0, 0}))) << write.log;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(FlashBin(i) == ExpectedFlash(iso, kW25q16Bytes)) << i;
  }

  const Outcome verify = Run({"/flash", "/verify", "pkg.iso", "/all", "/log"});
  EXPECT_EQ(verify.exitCode, 0) << verify.console;
  EXPECT_TRUE(verify.log.ends_with(Record({0, 0, 0, 0}))) << verify.log;
  // One changed byte fails that adapter's verification alone.
  SetFlashByte(2, 4096 + iso.size() / 2, static_cast<char>(~iso[iso.size() / 2]));
  const Outcome changed = Run({"/flash", "/verify", "pkg.iso", "/all", "/log"});
  EXPECT_EQ(changed.exitCode, 40) << changed.console;
  EXPECT_TRUE(changed.log.ends_with(Record({0, 0, 40, 0}))) << changed.log;
}

// Jobs running in parallel build a missing image once, one after the other: every adapter gets
// the same whole image.
TEST_F(FlashImageE2e, ParallelJobsBuildAMissingImageOnce) {
  const std::string spec = std::string(",") + kW25q16;
  MakeStation({"chip=KVL3330vC,hub=1,port=1" + spec, "chip=KVL3330vC,hub=1,port=2" + spec,
               "chip=KVL3360,hub=1,port=3" + spec});
  MakePackage("drv");
  const Outcome write = Run({"/flash", "/wr", "drv", "/all", "/log"});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  EXPECT_TRUE(write.log.ends_with(Record({0, 0, 0}))) << write.log;
  const std::string iso = ReadWholeFile((WorkDir() / "drv.iso").string());
  ASSERT_GT(iso.size(), 32938u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(FlashBin(i) == ExpectedFlash(iso, kW25q16Bytes)) << i;
  }
}

// The figures the library leaves in the KVL_SIM_STATS file: each adapter's modelled time of its
// own transfers, and the station's wall time.
struct RunFigures {
  std::vector<unsigned long long> device;
  unsigned long long wall = 0;
  bool exact = false;
};

RunFigures ReadFigures(const std::string& text) {
  RunFigures figures;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t device = line.find(" device_ns=");
    if (line.rfind("adapter=", 0) == 0 && device != std::string::npos) {
      figures.device.push_back(std::stoull(line.substr(device + 11)));
    }
    const size_t wall = line.find(" wall_ns=");
    if (line.rfind("station ", 0) == 0 && wall != std::string::npos) {
      figures.wall = std::stoull(line.substr(wall + 9));
      figures.exact = Contains(line, " exact=1");
    }
  }
  return figures;
}

// With KVL_SIM_STATS the library leaves the run's figures behind: each adapter's transfers and
// modelled time, and the station's wall time with both adapters' bytes on one bus, never less
// than the slower adapter alone and never more than the two one after the other.
TEST_F(FlashImageE2e, TheLibraryWritesTheFiguresOfAParallelRun) {
  const std::string spec = std::string(",") + kW25q16;
  MakeStation({"chip=KVL3330vC,hub=1,port=1" + spec, "chip=KVL3330vC,hub=1,port=2" + spec});
  MakeImage();
  const std::string stats = (station_.Path() / "stats.txt").string();
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/all"}, {"KVL_SIM_STATS=" + stats});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  const std::string text = ReadWholeFile(stats);
  const RunFigures figures = ReadFigures(text);
  ASSERT_EQ(figures.device.size(), 2u) << text;
  EXPECT_GT(figures.device[0], 1'000'000'000ull) << "the chip erase alone takes seconds";
  EXPECT_GE(figures.wall, std::max(figures.device[0], figures.device[1])) << text;
  EXPECT_LT(figures.wall, figures.device[0] + figures.device[1]) << text;
  EXPECT_TRUE(figures.exact) << text;
}

// A serial run (a DASH adapter among them) works on one adapter after the other on one
// thread: the station's wall time is at least the adapters' times added up.
TEST_F(FlashImageE2e, TheFiguresOfASerialRunAddUp) {
  const std::string spec = std::string(",") + kW25q16;
  MakeStation({"chip=KVL3330vC,hub=1,port=1" + spec, "chip=KVL3330vC,hub=1,port=2" + spec,
               "chip=KVL3480EPU,hub=1,port=3"});
  MakeImage();
  const std::string stats = (station_.Path() / "stats.txt").string();
  const Outcome write =
      Run({"/flash", "/wr", "pkg.iso", "/all", "/dbgmsg", "10"}, {"KVL_SIM_STATS=" + stats});
  ASSERT_TRUE(Contains(write.console, " --- Serial ---\n")) << write.console;
  const std::string text = ReadWholeFile(stats);
  const RunFigures figures = ReadFigures(text);
  ASSERT_GE(figures.device.size(), 2u) << text;
  EXPECT_GT(figures.device[1], 1'000'000'000ull) << "the chip erase alone takes seconds";
  unsigned long long sum = 0;
  for (unsigned long long device : figures.device) {
    sum += device;
  }
  EXPECT_GE(figures.wall, sum) << text;
  EXPECT_TRUE(figures.exact) << text;
}

// A DASH-family adapter keeps the whole run serial.
TEST_F(FlashImageE2e, ADashAdapterKeepsTheRunSerial) {
  MakeStation(
      {std::string("chip=KVL3330vC,hub=1,port=1,") + kW25q16, "chip=KVL3480EPU,hub=1,port=2"});
  MakeImage();
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/all", "/log", "/dbgmsg", "10"});
  EXPECT_TRUE(Contains(write.console, " --- Serial ---\n")) << write.console;
  EXPECT_FALSE(Contains(write.console, " --- Parallel ---\n")) << write.console;
  EXPECT_TRUE(Contains(write.log, "\n#00 Result = 0x00")) << write.log;
}

// A DASH adapter keeps the run serial; still every adapter is tried and keeps its own outcome:
// the first, without a flash, does not stop the others.
TEST_F(FlashImageE2e, ASerialAllRunTriesEveryAdapter) {
  MakeStation({"chip=KVL3330vC,hub=1,port=1", std::string("chip=KVL3330vC,hub=1,port=2,") + kW25q16,
               "chip=KVL3480EPU,hub=1,port=3"});
  const std::string iso = MakeImage();
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/all", "/log", "/dbgmsg", "10"});
  EXPECT_TRUE(Contains(write.console, " --- Serial ---\n")) << write.console;
  EXPECT_EQ(write.exitCode, 0x23) << write.console;
  EXPECT_TRUE(Contains(write.log, "\n#00 Result = 0x23\n#01 Result = 0x00\n#02 Result = "))
      << write.log;
  EXPECT_TRUE(Contains(write.console, "Current select card #2")) << write.console;
  EXPECT_TRUE(FlashBin(1) == ExpectedFlash(iso, kW25q16Bytes));
}

// The parts of the device table as a station meets them: each answers identification, sizes and
// programs as the part itself does.
struct FlashPartCase {
  const char* flashId;
  size_t kilobytes;
};

void PrintTo(const FlashPartCase& c, std::ostream* out) {
  *out << c.flashId;
}

constexpr FlashPartCase kFlashParts[] = {
    {"S25FL204K", 512},
    {"S25FL208K", 1024},
    {"S25FL216K", 2048},
    {"XT25F08B", 1024},
    {"XT25F16B", 2048},
    {"EN25QH16/EN25QH16B", 2048},
    {"AT26DF081A", 1024},
    {"M25P40", 512},
    {"M25PX80", 1024},
    {"M25PX16", 2048},
    {"MD25D80", 1024},
    {"MD25D16", 2048},
    {"BH25D80A", 1024},
    {"BH25D16A", 2048},
    {"P25Q80H", 1024},
    {"P25Q16H", 2048},
    {"FMF2504", 512},
    {"FM25Q08A", 1024},
    {"SST25VF080B", 1024},
    {"MX25L4006E", 512},
    {"MX25L8006E", 1024},
    {"MX25L1606E", 2048},
    {"MX25L3205D", 4096},
    {"MX25L6405D", 8192},
    {"MX25L12833F", 16384},
    {"MX25V1635F", 2048},
    {"MX25L3236D", 4096},
    {"GD25Q80B", 1024},
    {"GD25Q16B", 2048},
    {"GD25Q32B", 4096},
    {"BY25Q16A", 2048},
    {"W25X40CV", 512},
    {"W25X80A", 1024},
    {"W25X16", 2048},
    {"W25Q40BV", 512},
    {"W25Q80BV", 1024},
    {"W25Q16CV/W25Q16JV", 2048},
    {"W25Q32BV", 4096},
    {"Pm25LQ032C", 4096},
};

// A test name from a part name ("W25Q16CV/W25Q16JV" gives "W25Q16CV_W25Q16JV").
std::string PartTestName(const char* flashId) {
  std::string name = flashId;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// Bytes no erased flash holds, so that a part whose erase did nothing is found out.
std::string ForeignFlash(size_t bytes) {
  std::string content(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    content[i] = static_cast<char>(i * 7 + (i >> 12));
  }
  return content;
}

class FlashPartE2e : public FlashImageE2e {
 protected:
  void FillFlash(int adapter, const std::string& content) {
    std::fstream file(WorkDir() / "sim" / "adapters" / std::to_string(adapter) / "flash.bin",
                      std::ios::in | std::ios::out | std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
};

class FlashPartTable : public FlashPartE2e, public ::testing::WithParamInterface<FlashPartCase> {};

// Every part takes the image in the default transport mode: the flash starts full of foreign
// bytes, /wr erases it, writes and checks the image, and /verify finds the image and the rest
// erased.
TEST_P(FlashPartTable, WritesAndVerifiesASmallImage) {
  const FlashPartCase& c = GetParam();
  const size_t bytes = c.kilobytes * 1024;
  MakeStation({std::string("chip=KVL3330vC,flash=") + c.flashId});
  const std::string iso = MakeImage();
  FillFlash(0, ForeignFlash(bytes));
  const Outcome write = Run({"/flash", "/wr", "pkg.iso", "/#", "0", "/log", "/dbgmsg", "10"});
  EXPECT_EQ(write.exitCode, 0) << write.console;
  EXPECT_TRUE(Contains(write.console, std::string("#0  Flash ID : ") + c.flashId + "\n"))
      << write.console;
  EXPECT_TRUE(write.log.ends_with(Record({0}))) << write.log;
  EXPECT_TRUE(FlashBin(0) == ExpectedFlash(iso, bytes));
  const Outcome verify = Run({"/flash", "/verify", "pkg.iso", "/#", "0", "/log"});
  EXPECT_EQ(verify.exitCode, 0) << verify.console;
  EXPECT_TRUE(verify.log.ends_with(Record({0}))) << verify.log;
}

INSTANTIATE_TEST_SUITE_P(Parts, FlashPartTable, ::testing::ValuesIn(kFlashParts),
                         [](const auto& info) { return PartTestName(info.param.flashId); });

struct ProtectedCase {
  const char* name;
  const char* flashId;
  std::vector<std::string> command;  // after /flash; the image is pkg.iso
};

void PrintTo(const ProtectedCase& c, std::ostream* out) {
  *out << c.name;
}

class ProtectionKeptSet : public FlashPartE2e,
                          public ::testing::WithParamInterface<ProtectedCase> {};

// A part whose protection cannot be cleared ends the run with the erase failure, never success,
// and keeps every byte.
TEST_P(ProtectionKeptSet, EndsTheRunWithAFlashFailure) {
  const ProtectedCase& c = GetParam();
  MakeStation({std::string("chip=KVL3330vC,flash=") + c.flashId});
  MakeImage();
  const std::string foreign = ForeignFlash(1024 * 1024);
  FillFlash(0, foreign);
  AddFault(0, "flash-protected");
  std::vector<std::string> arguments{"/flash"};
  arguments.insert(arguments.end(), c.command.begin(), c.command.end());
  arguments.insert(arguments.end(), {"/#", "0", "/log", "/dbgmsg", "10"});
  const Outcome run = Run(arguments);
  EXPECT_EQ(run.exitCode, 0x2A) << run.console;
  EXPECT_TRUE(Contains(run.console, "#0 Flash write protection cannot be cleared !!!\n"))
      << run.console;
  EXPECT_TRUE(Contains(run.console, "#0  PG Flash is Failed!!!\n")) << run.console;
  EXPECT_TRUE(run.log.ends_with(Record({0x2A}))) << run.log;
  EXPECT_TRUE(FlashBin(0) == foreign);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProtectionKeptSet,
    ::testing::Values(ProtectedCase{"SstWrite", "SST25VF080B", {"/wr", "pkg.iso"}},
                      ProtectedCase{"SstWriteSector", "SST25VF080B", {"/wrs", "1", "pkg.iso"}},
                      ProtectedCase{"SstErase", "SST25VF080B", {"/erase"}},
                      ProtectedCase{"SstEraseBlock", "SST25VF080B", {"/erb", "3"}},
                      ProtectedCase{"AtmelWrite", "AT26DF081A", {"/wr", "pkg.iso"}},
                      ProtectedCase{"AtmelWriteBlock", "AT26DF081A", {"/wrb", "0", "pkg.iso"}},
                      ProtectedCase{"AtmelErase", "AT26DF081A", {"/erase"}},
                      ProtectedCase{"AtmelEraseSector", "AT26DF081A", {"/er", "2"}}),
    [](const auto& info) { return info.param.name; });

// The SST part answers with its real identification and is known by it.
TEST_F(FlashPartE2e, InfoOnTheSstPartNamesItAndItsSize) {
  MakeStation({"chip=KVL3330vC,flash=SST25VF080B"});
  const Outcome info = Run({"/flash", "/info", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(info.exitCode, 0) << info.console;
  EXPECT_TRUE(Contains(info.console, "#0 SST\n#0  Flash ID : SST25VF080B\n")) << info.console;
  EXPECT_TRUE(Contains(info.console, "#0  Flash Device ID : 0x258E\n")) << info.console;
  EXPECT_TRUE(Contains(info.console, "#0 FlashSize = 1MBytes\n")) << info.console;
}

}  // namespace KV_UNITY_ID
