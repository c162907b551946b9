// devcon64 as a program: how the console tool starts it, and how it picks the station from
// its environment and current directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "diaglib/sim/api/library.h"
#include "diaglib/sim/testing/test_station.h"
#include "platform/process.h"
#include "tests/support/process_run.h"
#include "tools/kvsim_cli.h"

namespace kvtools {
namespace KV_UNITY_ID {

using kvsim::testing::TempDir;

const char* const kId = "USB\\VID_3A7E&PID_3330\\02CB5E000001";

void MakeStation(const std::string& dir) {
  std::ostringstream sink;
  ASSERT_EQ(RunKvsim({"init", dir, "--adapter", "chip=KVL3330vA"}, sink, sink), 0) << sink.str();
}

uint64_t RestartCount(const std::string& st) {
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(st, &error);
  EXPECT_NE(station, nullptr) << error;
  return station != nullptr ? station->restart_count(0) : 0;
}

// The program itself, started as patch64 starts it, restarts the adapter under a process that
// has it open.
TEST(Devcon, ProgramRestartIsSeenByARunningProcess) {
  TempDir tmp;
  const std::string st = tmp / "st";
  MakeStation(st);
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(st, &error);
  ASSERT_NE(station, nullptr) << error;
  kvsim::UseStation(station);
  KvlDeviceEntry d = kvsim::testing::OpenDevice(0);
  ASSERT_TRUE(kvsim::testing::WriteLe(d, KVL_SPACE_PLA, 0xE86C, 2, 0xB000));

  ASSERT_EQ(::setenv("KVL_SIM", st.c_str(), 1), 0);
  platform::ProgramOptions quiet;
  quiet.discardOutput = true;
  const platform::ProgramResult run =
      platform::RunProgram(KV_DEVCON64_PATH, {"restart", std::string("@") + kId}, quiet);
  ::unsetenv("KVL_SIM");
  ASSERT_TRUE(run.Exited()) << run.error;
  EXPECT_EQ(run.exitCode, 0);

  EXPECT_EQ(API_EnableKVNDiag(&d), 0u) << "the handle from before the restart reaches nothing";
  EXPECT_EQ(station->adapter(0).restarts(), 1u);
  KvlDeviceEntry again = kvsim::testing::OpenDevice(0);
  EXPECT_EQ(kvsim::testing::ReadLe(again, KVL_SPACE_PLA, 0xE86C, 2), 0xA000u);
  kvsim::UseStation(nullptr);
}

// $KVL_SIM, else ./sim of the current directory; with neither the device is a real one, which
// this system does not have. An empty $KVL_SIM counts as unset.
TEST(Devcon, ProgramFindsTheStationAsTheLibraryDoes) {
  TempDir tmp;
  const std::string named = tmp / "named";
  MakeStation(named);
  MakeStation(tmp / "work/sim");
  std::filesystem::create_directories(tmp.path() / "empty");
  struct Case {
    const char* kvl_sim;
    const char* dir;
    int code;
    const char* out;
    const char* err;
    uint64_t named_restarts;  // after the call
    uint64_t local_restarts;
  };
  const std::string missing = tmp / "missing";
  const std::vector<Case> cases = {
      {named.c_str(), "work", 0, "1 device(s) restarted.", "", 1, 0},
      {"", "work", 0, "1 device(s) restarted.", "", 1, 1},
      {"", "empty", 2, "No matching devices found.", "no emulated station", 1, 1},
      {missing.c_str(), "work", 2, "", missing.c_str(), 1, 1},
  };
  for (const Case& c : cases) {
    const ProcessOutcome run =
        RunProcess(KV_DEVCON64_PATH, {"restart", std::string("@") + kId}, tmp.path() / c.dir,
                   {std::string("KVL_SIM=") + c.kvl_sim}, tmp.path() / "out.txt");
    const std::string what = std::string(c.kvl_sim) + " in " + c.dir;
    EXPECT_EQ(run.exitCode, c.code) << what << "\n" << run.output << run.errors;
    EXPECT_NE(run.output.find(c.out), std::string::npos) << what << ": " << run.output;
    EXPECT_NE(run.errors.find(c.err), std::string::npos) << what << ": " << run.errors;
    EXPECT_EQ(RestartCount(named), c.named_restarts) << what;
    EXPECT_EQ(RestartCount(tmp / "work/sim"), c.local_restarts) << what;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvtools
