/*
 * Runs the whole restart command in-process against emulated stations made in a temporary
 * directory. Each test creates a station through the kvsim command line, calls RunDevcon with a
 * chosen target, and then checks the exit code, both output streams and the restart counts. The
 * counts are what prove that the right adapter, or none, was restarted.
 */
#include "tools/devcon_cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "diaglib/sim/testing/test_station.h"
#include "tools/kvsim_cli.h"

namespace kvtools {
namespace KV_UNITY_ID {

using kvsim::testing::TempDir;

// Puts "init" and the directory in front of the adapter options, so the caller passes only the
// options. A failed init is recorded as a test failure, but the path is still returned.
std::string MakeStation(const TempDir& tmp, std::vector<std::string> args) {
  const std::string st = tmp / "st";
  args.insert(args.begin(), {"init", st});
  std::ostringstream sink;
  EXPECT_EQ(RunKvsim(args, sink, sink), 0) << sink.str();
  return st;
}

// Uses EXPECT and a null check because ASSERT cannot be used in a function that returns a value. A
// station that does not open gives 0 after the failure has been recorded.
uint64_t RestartCount(const std::string& st, size_t adapter) {
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(st, &error);
  EXPECT_NE(station, nullptr) << error;
  return station != nullptr ? station->restart_count(adapter) : 0;
}

// Two of the three adapters have the same chip, so their IDs differ only in the last part and a
// restart has to match the full ID to hit the right one.
TEST(Devcon, RestartNamesOneAdapterByItsInstanceId) {
  TempDir tmp;
  const std::string st =
      MakeStation(tmp, {"--adapter", "chip=KVL3360", "--adapter", "chip=KVL3330vA", "--adapter",
                        "chip=KVL3330vA,mac=02CB5E000003"});
  kvsim::StationDesc desc;
  std::string error;
  ASSERT_TRUE(kvsim::ReadStationDesc(st, &desc, &error)) << error;
  // The cases below spell this ID out, so the test stops here if the station gave its second
  // adapter another one.
  ASSERT_EQ(desc.adapters[1].instance_id, "USB\\VID_3A7E&PID_3330\\02CB5E000002");
  struct Case {
    std::vector<std::string> args;
    int code;
    // Looked for as a part of the output, so an empty string matches whatever was printed; the
    // same holds for err.
    std::string out;
    const char* err;
    // The cases share one station and run in order, so the counts add up: adapter 1 goes from 1 to
    // 2 at the third case. Moving or adding a successful case changes the counts of those after
    // it.
    std::vector<uint64_t> counts;  // per adapter, after the call
  };
  // The IDs have 34 characters, which leaves 26 spaces; the PID_3360 ID is just as long, so both
  // report lines can use this padding.
  const std::string pad(60 - desc.adapters[1].instance_id.size(), ' ');
  const std::vector<Case> cases = {
      {{"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000002"},
       0,
       "USB\\VID_3A7E&PID_3330\\02CB5E000002" + pad + ": Restarted\n1 device(s) restarted.\n",
       "",
       {0, 1, 0}},
      // Any letter case; quotes passed through are taken off; the report names the adapter in
      // its own spelling.
      {{"restart", "\"@usb\\vid_3a7e&pid_3360\\02cb5e000001\""},
       0,
       "USB\\VID_3A7E&PID_3360\\02CB5E000001" + pad + ": Restarted\n",
       "",
       {1, 1, 0}},
      {{"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000002"}, 0, "Restarted", "", {1, 2, 0}},
      // A prefix of an ID names no adapter.
      {{"restart", "@USB\\VID_3A7E&PID_3330"}, 2, "No matching devices found.\n", "", {1, 2, 0}},
      {{"restart", "@USB\\VID_3A7E&PID_9999\\0"}, 2, "No matching devices found.", "", {1, 2, 0}},
      {{"restart", "USB\\VID_3A7E&PID_3330\\02CB5E000002"},
       3,
       "",
       "Usage: devcon64 restart",
       {1, 2, 0}},
      {{"restart", "@"}, 3, "", "Usage", {1, 2, 0}},
      {{"remove", "@USB\\VID_3A7E&PID_3330\\02CB5E000002"}, 3, "", "unknown command", {1, 2, 0}},
      {{}, 3, "", "Usage", {1, 2, 0}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(RunDevcon("devcon64", c.args, {true, st}, out, err), c.code) << what;
    EXPECT_NE(out.str().find(c.out), std::string::npos) << what << ": " << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << what << ": " << err.str();
    // Every adapter is checked after every case, so a restart that also reached a neighbour would
    // show.
    for (size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_EQ(RestartCount(st, i), c.counts[i]) << what << ", adapter " << i;
    }
  }
}

TEST(Devcon, UnpluggedAdapterOrMissingStationIsNotRestarted) {
  TempDir tmp;
  const std::string st = MakeStation(tmp, {"--adapter", "chip=KVL3330vA"});
  std::ostringstream sink;
  // The adapter stays in the station's list but is no longer present, so its ID is still matched
  // and the refusal comes from the presence check, before a restart is raised.
  ASSERT_EQ(RunKvsim({"fault", st, "0", "unplug,after=0"}, sink, sink), 0) << sink.str();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunDevcon("devcon32", {"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000001"}, {true, st},
                      out, err),
            2);
  EXPECT_EQ(out.str(), "No matching devices found.\n");
  EXPECT_EQ(RestartCount(st, 0), 0u);

  std::ostringstream out2;
  std::ostringstream err2;
  // A station that cannot be opened also gives 2, but with nothing on out: the reason goes to err
  // with the program name and the directory.
  EXPECT_EQ(RunDevcon("devcon32", {"restart", "@X"}, {true, tmp / "none"}, out2, err2), 2);
  EXPECT_EQ(out2.str(), "");
  EXPECT_NE(err2.str().find("devcon32: "), std::string::npos) << err2.str();
  EXPECT_NE(err2.str().find(tmp / "none"), std::string::npos) << err2.str();

  // Bad usage is refused before the station is looked at.
  std::ostringstream out3;
  std::ostringstream err3;
  EXPECT_EQ(RunDevcon("devcon32", {"restart"}, {true, tmp / "none"}, out3, err3), 3);
  // The missing directory would be named in the message if the station had been opened first; code
  // 3 without it shows that parsing came before.
  EXPECT_EQ(err3.str().find(tmp / "none"), std::string::npos) << err3.str();
}

// Without a station the restart goes to the real device, never to an emulated one; neither
// Linux nor Wine has one with this ID, so nothing is restarted and the station's adapter is
// left alone.
TEST(Devcon, WithoutAStationTheDeviceIsRealAndNotFoundHere) {
  TempDir tmp;
  const std::string st = MakeStation(tmp, {"--adapter", "chip=KVL3330vA"});
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunDevcon("devcon64", {"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000001"},
                      ChooseRestartTarget(std::nullopt, false), out, err),
            2);
  EXPECT_EQ(out.str(), "No matching devices found.\n");
#if !defined(_WIN32)
  // Linux has no device to look for; Windows asked SetupAPI, which found none.
  EXPECT_NE(err.str().find("no emulated station"), std::string::npos) << err.str();
#endif
  EXPECT_EQ(RestartCount(st, 0), 0u);
}

}  // namespace KV_UNITY_ID
}  // namespace kvtools
