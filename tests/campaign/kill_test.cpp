// Signals against a running patch64: kill -9 at a seeded moment of a write leaves the emulated
// storage as a real chip would hold it and the station's files whole, and the next run finishes
// the job; Ctrl+C and the other stop signals during a long flash write are refused and the
// write ends whole.
//
//   KV_CAMPAIGN_KILLS=N   kill points per write (default: the CI size below)
//   KV_CAMPAIGN_SEED=S    the kill point of seed S alone (the moment is a fraction of the run's
//                         fault-free time, so a replay lands near, not exactly, on the same spot)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/campaign/campaign_station.h"
#include "tests/campaign/child_process.h"
#include "tests/campaign/media_invariants.h"
#include "tests/support/efuse_audit_check.h"

namespace KV_UNITY_ID {

constexpr uint64_t kCiKills = 8;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

struct KillCase {
  const char* name;
  const char* spec;
  std::vector<std::string> arguments;
  bool flashImage;  // the station gets pkg.iso and a flash full of foreign bytes
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

class KillDuringWrite : public ::testing::TestWithParam<KillCase> {
 protected:
  // One image for the goal and every kill: each build of it differs in its time stamps.
  static void SetUpTestSuite() {
    image_ = new CampaignStation();
    ASSERT_TRUE(MakeInstallerImage(*image_));
  }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }

  void Prepare(const CampaignStation& station) {
    const KillCase& c = GetParam();
    ASSERT_TRUE(station.Init(c.spec)) << c.spec;
    if (c.flashImage) {
      station.CopyIn(image_->WorkDir() / "pkg.iso");
      station.SetMedium("flash.bin", ForeignBytes(station.Medium("flash.bin").size()));
    }
  }

  static CampaignStation* image_;
};

CampaignStation* KillDuringWrite::image_ = nullptr;

// The whole write runs once untouched for its goal and its length; then each seed kills a
// fresh station's run at its own fraction of that length.
TEST_P(KillDuringWrite, LeavesStorageAsAChipWouldAndFilesWhole) {
  const KillCase& c = GetParam();
  std::string goalFlash;
  std::string goalFuses;
  std::chrono::microseconds length{};
  {
    CampaignStation station;
    Prepare(station);
    ASSERT_FALSE(HasFatalFailure());
    const auto started = std::chrono::steady_clock::now();
    const StationRun run = station.Run(c.arguments);
    length = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_EQ(run.exitCode, 0) << run.console;
    goalFlash = station.Medium("flash.bin");
    goalFuses = station.Medium("efuse.bin");
  }
  const uint64_t only = EnvNumber("KV_CAMPAIGN_SEED", 0);
  const uint64_t kills = EnvNumber("KV_CAMPAIGN_KILLS", kCiKills);
  const std::string size =
      only != 0 ? "seed " + std::to_string(only) + " alone" : "seeds 1-" + std::to_string(kills);
  std::printf("[kill] %s: %s (the CI size is %llu kills)\n", c.name, size.c_str(),
              static_cast<unsigned long long>(kCiKills));
  uint64_t killedMidRun = 0;
  for (uint64_t seed = only != 0 ? only : 1; seed <= (only != 0 ? only : kills); ++seed) {
    std::mt19937_64 random(seed);
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<int64_t>(0, length.count())(random));
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + " (kill after " +
                 std::to_string(delay.count()) + " us; KV_CAMPAIGN_SEED=" + std::to_string(seed) +
                 ")");
    CampaignStation station;
    Prepare(station);
    ASSERT_FALSE(HasFatalFailure());
    const std::string oldFlash = station.Medium("flash.bin");
    const std::string oldFuses = station.Medium("efuse.bin");
    {
      ChildProcess run(KV_PATCH64_PATH, c.arguments, station.WorkDir(), {},
                       station.Root() / "console.txt");
      ASSERT_TRUE(run.Started());
      std::this_thread::sleep_for(delay);
      // The run and its helpers: a restart of the adapter that a killed run left going would
      // otherwise end under the next run and take its handles.
      run.SignalGroup(SIGKILL);
      const ChildEnd end = run.Wait();
      killedMidRun += end.exited ? 0 : 1;
      std::printf("[kill] %s seed %llu: after %lld us %s\n", c.name,
                  static_cast<unsigned long long>(seed), static_cast<long long>(delay.count()),
                  end.exited ? "the run had already ended" : "killed");
      std::fflush(stdout);
    }
    if (!oldFlash.empty()) {
      const std::string torn = FlashPagesPhysical(oldFlash, station.Medium("flash.bin"), goalFlash);
      EXPECT_TRUE(torn.empty()) << torn;
    }
    if (!oldFuses.empty()) {
      const std::string burnt =
          EfuseBurnsPhysical(oldFuses, station.Medium("efuse.bin"), goalFuses);
      EXPECT_TRUE(burnt.empty()) << burnt;
    }
    EXPECT_TRUE(station.FilesWhole()) << "station.json or host.json no longer reads";
    EXPECT_EQ(ReadWholeFile((station.Root() / "KvPGtoolUI.cfg").string()), "GUI_MODE=0\n");
    // The run lock died with the process: the next run is not kept waiting. A flash write
    // starts over and must leave the whole image; an eFuse job finds what the killed one
    // burnt and either completes around it or fails, within the same bounds.
    const StationRun again = station.Run(c.arguments);
    if (c.flashImage) {
      EXPECT_EQ(again.exitCode, 0) << again.console;
      EXPECT_TRUE(SameContent(station.Medium("flash.bin"), goalFlash).empty());
    }
    if (!oldFuses.empty()) {
      const std::string burnt =
          EfuseBurnsPhysical(oldFuses, station.Medium("efuse.bin"), goalFuses);
      EXPECT_TRUE(burnt.empty()) << "after the next run: " << burnt;
    }
    std::vector<int> codes;
    EXPECT_TRUE(ReadResultRecord(again.log, &codes)) << again.log;
    ExpectNoEfuseViolations(station.SimDir());
  }
  std::printf("[kill] %s: %llu of the runs killed before they ended\n", c.name,
              static_cast<unsigned long long>(killedMidRun));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, KillDuringWrite,
    ::testing::Values(KillCase{"FlashWrite",
                               "chip=KVL3330vC,flash=M25P40",
                               {"/flash", "/wr", "pkg.iso", "/#", "0", "/log"},
                               true},
                      KillCase{"FlashWriteSoftwareMode",
                               "chip=KVL3330vC,flash=M25P40",
                               {"/flash", "/wr", "pkg.iso", "/#", "0", "/log", "/swwf"},
                               true},
                      KillCase{"BuiltInJob", "chip=KVL3330vA,ic=7", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads `name` until it differs from `before` or the process ends; true when it changed while
// the process still ran.
bool WaitForChange(ChildProcess& process, const CampaignStation& station, const std::string& name,
                   const std::string& before) {
  while (process.Running()) {
    if (station.Medium(name) != before) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The legacy mode takes seconds for the image: the stop signals arrive while the flash is being
// erased or programmed, each one is refused on the console, and the run writes the whole image.
TEST(StopSignals, CtrlCDuringAFlashWriteIsRefusedAndTheWriteEndsWhole) {
  CampaignStation station;
  ASSERT_TRUE(station.Init("chip=KVL3330vC,flash=M25P40"));
  ASSERT_TRUE(MakeInstallerImage(station));
  const std::string foreign = ForeignBytes(station.Medium("flash.bin").size());
  station.SetMedium("flash.bin", foreign);
  ChildProcess run(KV_PATCH64_PATH, {"/flash", "/wr", "pkg.iso", "/#", "0", "/log", "/legacywf"},
                   station.WorkDir(), {}, station.Root() / "console.txt");
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitForChange(run, station, "flash.bin", foreign)) << "the write never began";
  for (int number : {SIGINT, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    EXPECT_TRUE(run.Signal(number)) << "the run ended before signal " << number;
  }
  const ChildEnd end = run.Wait();
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0);
  const std::string console = ReadWholeFile((station.Root() / "console.txt").string());
  size_t refusals = 0;
  for (size_t at = console.find("Could not stop PG tool by this way!!!\n"); at != std::string::npos;
       at = console.find("Could not stop PG tool by this way!!!\n", at + 1)) {
    ++refusals;
  }
  EXPECT_GE(refusals, 1u) << console;
  std::string goal(foreign.size(), '\xFF');
  const std::string iso = ReadWholeFile((station.WorkDir() / "pkg.iso").string());
  goal.replace(0, 4, iso.substr(32848, 4));
  goal.replace(4, 4, iso.substr(32934, 4));
  goal.replace(4096, iso.size(), iso);
  EXPECT_TRUE(SameContent(station.Medium("flash.bin"), goal).empty());
  std::vector<int> codes;
  EXPECT_TRUE(ReadResultRecord(ReadWholeFile((station.WorkDir() / "patch.log").string()), &codes));
  EXPECT_EQ(codes, std::vector<int>{0});
}

// Lines of `text` that do not parse as JSON objects, and a last line without its line end
// (blanks there are what a writer killed before its line leaves: the next line follows them).
std::string TornTraceLines(const std::string& text) {
  std::string torn;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    if (!nlohmann::json::parse(line, nullptr, false).is_object()) {
      torn += "unreadable: " + line + "\n";
    }
    start = end + 1;
  }
  if (text.find_first_not_of(' ', start) != std::string::npos) {
    torn += "no line end: " + text.substr(start) + "\n";
  }
  return torn;
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The trace records of a run's adapters are appended one after the other at its end: a run
// killed the moment its first record of the run has appeared, while it writes the others,
// leaves whole lines only, and the lines of earlier runs as they were.
TEST(KillDuringTrace, LeavesWholeLines) {
  constexpr size_t kAdapters = 8;
  constexpr int kKills = 6;
  CampaignStation station;
  std::vector<std::string> init{"init", "sim"};
  for (size_t i = 0; i < kAdapters; ++i) {
    init.insert(init.end(), {"--adapter", "chip=KVL3330vA,port=" + std::to_string(i + 1)});
  }
  ASSERT_EQ(station.Kvsim(init), 0);
  const std::vector<std::string> everyAdapter{"/efuse",   "/log",     "/all",    "/nchkct",
                                              "/nchkver", "/cfgnchg", "/nchkac", "/sptool"};
  ASSERT_EQ(station.Run(everyAdapter).exitCode, 0);
  const std::filesystem::path trace = station.WorkDir() / "patch-trace.jsonl";
  std::string before = ReadWholeFile(trace.string());
  ASSERT_EQ(LineCount(before), kAdapters);
  size_t killedMidTrace = 0;
  size_t killedInBlanks = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    {
      ChildProcess run(KV_PATCH64_PATH, everyAdapter, station.WorkDir(), {},
                       station.Root() / "console.txt");
      ASSERT_TRUE(run.Started());
      while (run.Running() && ReadWholeFile(trace.string()).size() == before.size()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      run.SignalGroup(SIGKILL);
      run.Wait();
    }
    const std::string after = ReadWholeFile(trace.string());
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "an earlier line changed";
    EXPECT_EQ(TornTraceLines(after), "");
    // The kill came once the file had grown; it may have cut the write between the blanks that
    // move a record to the next block and the record itself, so no whole line is added then.
    EXPECT_GT(after.size(), before.size());
    const size_t added = LineCount(after) - LineCount(before);
    EXPECT_LE(added, kAdapters);
    killedMidTrace += added < kAdapters ? 1 : 0;
    killedInBlanks += added == 0 ? 1 : 0;
    before = after;
  }
  std::printf(
      "[kill] trace: %zu of %d runs killed between their records, %zu before a record's "
      "block\n",
      killedMidTrace, kKills, killedInBlanks);
}

}  // namespace KV_UNITY_ID
