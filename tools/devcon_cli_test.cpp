#include "tools/devcon_cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "diaglib/sim/testing/test_station.h"
#include "platform/process.h"
#include "tools/kvsim_cli.h"

namespace kvtools {
namespace {

using kvsim::testing::TempDir;

std::string MakeStation(const TempDir& tmp, std::vector<std::string> args) {
  const std::string st = tmp / "st";
  args.insert(args.begin(), {"init", st});
  std::ostringstream sink;
  EXPECT_EQ(RunKvsim(args, sink, sink), 0) << sink.str();
  return st;
}

uint64_t RestartCount(const std::string& st, size_t adapter) {
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(st, &error);
  EXPECT_NE(station, nullptr) << error;
  return station != nullptr ? station->restart_count(adapter) : 0;
}

TEST(Devcon, RestartNamesOneAdapterByItsInstanceId) {
  TempDir tmp;
  const std::string st =
      MakeStation(tmp, {"--adapter", "chip=KVL3360", "--adapter", "chip=KVL3330vA", "--adapter",
                        "chip=KVL3330vA,mac=02CB5E000003"});
  kvsim::StationDesc desc;
  std::string error;
  ASSERT_TRUE(kvsim::ReadStationDesc(st, &desc, &error)) << error;
  ASSERT_EQ(desc.adapters[1].instance_id, "USB\\VID_3A7E&PID_3330\\02CB5E000002");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;
    const char* err;
    std::vector<uint64_t> counts;  // per adapter, after the call
  };
  const std::vector<Case> cases = {
      {{"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000002"},
       0,
       "USB\\VID_3A7E&PID_3330\\02CB5E000002: Restarted\n1 device(s) restarted.\n",
       "",
       {0, 1, 0}},
      // Any letter case; quotes passed through are taken off.
      {{"restart", "\"@usb\\vid_3a7e&pid_3360\\02cb5e000001\""},
       0,
       "USB\\VID_3A7E&PID_3360\\02CB5E000001: Restarted\n",
       "",
       {1, 1, 0}},
      {{"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000002"}, 0, "Restarted", "", {1, 2, 0}},
      // A prefix of an ID names no adapter.
      {{"restart", "@USB\\VID_3A7E&PID_3330"}, 1, "No matching devices found.\n", "", {1, 2, 0}},
      {{"restart", "@USB\\VID_3A7E&PID_9999\\0"}, 1, "No matching devices found.", "", {1, 2, 0}},
      {{"restart", "USB\\VID_3A7E&PID_3330\\02CB5E000002"},
       2,
       "",
       "Usage: devcon64 restart",
       {1, 2, 0}},
      {{"restart", "@"}, 2, "", "Usage", {1, 2, 0}},
      {{"remove", "@USB\\VID_3A7E&PID_3330\\02CB5E000002"}, 2, "", "Usage", {1, 2, 0}},
      {{}, 2, "", "Usage", {1, 2, 0}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(RunDevcon("devcon64", c.args, st, out, err), c.code) << what;
    EXPECT_NE(out.str().find(c.out), std::string::npos) << what << ": " << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << what << ": " << err.str();
    for (size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_EQ(RestartCount(st, i), c.counts[i]) << what << ", adapter " << i;
    }
  }
}

TEST(Devcon, UnpluggedAdapterOrMissingStationIsNotRestarted) {
  TempDir tmp;
  const std::string st = MakeStation(tmp, {"--adapter", "chip=KVL3330vA"});
  std::ostringstream sink;
  ASSERT_EQ(RunKvsim({"fault", st, "0", "unplug,after=0"}, sink, sink), 0) << sink.str();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(
      RunDevcon("devcon32", {"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000001"}, st, out, err), 1);
  EXPECT_EQ(out.str(), "No matching devices found.\n");
  EXPECT_EQ(RestartCount(st, 0), 0u);

  std::ostringstream out2;
  std::ostringstream err2;
  EXPECT_EQ(RunDevcon("devcon32", {"restart", "@X"}, tmp / "none", out2, err2), 1);
  EXPECT_NE(err2.str().find("devcon32: "), std::string::npos) << err2.str();
  EXPECT_NE(err2.str().find(tmp / "none"), std::string::npos) << err2.str();
}

// The program itself, started as patch64 starts it, restarts the adapter under a process that
// has it open.
TEST(Devcon, ProgramRestartIsSeenByARunningProcess) {
  TempDir tmp;
  const std::string st = MakeStation(tmp, {"--adapter", "chip=KVL3330vA"});
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(st, &error);
  ASSERT_NE(station, nullptr) << error;
  kvsim::UseStation(station);
  KvlDeviceEntry d = kvsim::testing::OpenDevice(0);
  ASSERT_TRUE(kvsim::testing::WriteLe(d, KVL_SPACE_PLA, 0xE86C, 2, 0xB000));

  ASSERT_EQ(::setenv("KVL_SIM", st.c_str(), 1), 0);
  platform::ProgramOptions quiet;
  quiet.discardOutput = true;
  const platform::ProgramResult run = platform::RunProgram(
      KV_DEVCON64_PATH, {"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000001"}, quiet);
  ::unsetenv("KVL_SIM");
  ASSERT_TRUE(run.Exited()) << run.error;
  EXPECT_EQ(run.exitCode, 0);

  EXPECT_EQ(API_EnableKVNDiag(&d), 0u) << "the handle from before the restart reaches nothing";
  EXPECT_EQ(station->adapter(0).restarts(), 1u);
  KvlDeviceEntry again = kvsim::testing::OpenDevice(0);
  EXPECT_EQ(kvsim::testing::ReadLe(again, KVL_SPACE_PLA, 0xE86C, 2), 0xA000u);
  kvsim::UseStation(nullptr);
}

}  // namespace
}  // namespace kvtools
