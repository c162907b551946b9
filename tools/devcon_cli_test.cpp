#include "tools/devcon_cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "diaglib/sim/testing/test_station.h"
#include "tools/kvsim_cli.h"

namespace kvtools {
namespace {

using kvsim::testing::TempDir;

TEST(Devcon, RestartFindsTheAdapterByInstanceIdButDoesNotPretend) {
  TempDir tmp;
  const std::string st = tmp / "st";
  std::ostringstream sink;
  ASSERT_EQ(RunKvsim({"init", st, "--adapter", "chip=KVL3360", "--adapter", "chip=KVL3330vA"}, sink,
                     sink),
            0);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;
    const char* err;
  };
  const std::vector<Case> cases = {
      {{"restart", "@USB\\VID_3A7E&PID_3330\\ACDE48000002"},
       1,
       "USB\\VID_3A7E&PID_3330\\ACDE48000002: adapter 1 found",
       "not built yet"},
      {{"restart", "\"@usb\\vid_3a7e&pid_3360\\acde48000001\""},
       1,
       "adapter 0 found",
       "not built yet"},
      {{"restart", "@USB\\VID_3A7E&PID_9999\\0"}, 1, "No matching devices found.", ""},
      {{"restart", "USB\\VID_3A7E&PID_3330\\ACDE48000002"}, 2, "", "Usage: devcon64 restart"},
      {{"remove", "@x"}, 2, "", "Usage"},
      {{}, 2, "", "Usage"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunDevcon(c.args, st, out, err), c.code);
    EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace kvtools
