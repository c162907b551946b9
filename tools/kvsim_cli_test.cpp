/*
 * Runs kvsim commands in-process and checks their exit codes, their messages and the station files
 * they leave. Each test works in its own temporary folder, with the station in a subfolder "st"
 * that the init command must create itself. Most checks go through the show command: a test
 * creates or changes a station, then looks for pieces of text in its description. Refused commands
 * are also checked for what they must not do, which is to create a station or alter an existing
 * one.
 */
#include "tools/kvsim_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "diaglib/sim/station/station_files.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvtools {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;
using kvsim::testing::TempDir;

// What one command left behind: its exit code and the full text of both streams.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Uses fresh streams for each call, so an Outcome never holds text from an earlier command.
Outcome Kvsim(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunKvsim(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(Kvsim, InitThreeAdaptersAndShowThem) {
  TempDir tmp;
  const std::string st = tmp / "st";
  const Outcome init = Kvsim({"init", st, "--adapter", "chip=KVL3330AM,hub=1,port=3", "--adapter",
                              "chip=KVL3360", "--adapter", "chip=KVL3480EPU"});
  ASSERT_EQ(init.code, 0) << init.err;
  // The image sizes follow from the chip: 256 bytes of eFuse for the KVL3330AM, 2048 for the
  // KVL3360, and 2 MiB of flash for the KVL3480EPU, which the show command prints as 2097152.
  EXPECT_EQ(fs::file_size(st + "/adapters/0/efuse.bin"), 256u);
  EXPECT_EQ(fs::file_size(st + "/adapters/1/efuse.bin"), 2048u);
  EXPECT_EQ(fs::file_size(st + "/adapters/2/flash.bin"), 2u * 1024 * 1024);
  EXPECT_EQ(fs::file_size(st + "/adapters/2/dash.bin"), 128u);

  const Outcome show = Kvsim({"show", st});
  ASSERT_EQ(show.code, 0) << show.err;
  // Each entry is a piece of the output, searched for on its own, so the order of lines isn't
  // checked. Some entries stop early to leave out the rest of their line.
  for (const char* line :
       {"Station ", ": 3 adapter(s)\n", "Host: Windows 10.0 (64-bit)\n",
        "Power: AC line online, battery 100%\n", "Registry store: registry.reg, 3 driver",
        "Driver package: windows/INF/oem0.inf (kvux64w10.cat",
        "Adapter 0: KVL3330AM (product 9), IC code 8, packaging 4, production-tested\n",
        "hub 1, port 3, device kind 2\n", "eFuse: byte access, adapters/0/efuse.bin, 256 bytes\n",
        "Adapter 1: KVL3360 (product 27), IC code 14",
        "eFuse: DWORD access, adapters/1/efuse.bin, 2048 bytes\n",
        "Adapter 2: KVL3480EPU (product 26), IC code 12",
        "Flash: W25Q16CV/W25Q16JV, adapters/2/flash.bin, 2097152 bytes\n",
        "DASH items: adapters/2/dash.bin, 128 bytes\n"}) {
    EXPECT_NE(show.out.find(line), std::string::npos) << "missing: " << line << "\n" << show.out;
  }
}

TEST(Kvsim, UnplacedAdaptersGetFreePorts) {
  TempDir tmp;
  const std::string st = tmp / "st";
  // The adapter without a port stands between two with fixed ones. Port 2 is claimed only by the
  // third adapter, so the free port must be chosen with the whole list known: 1 and 2 are taken,
  // which leaves 3.
  ASSERT_EQ(Kvsim({"init", st, "--adapter", "chip=KVL3330vA,port=1", "--adapter", "chip=KVL3330vA",
                   "--adapter", "chip=KVL3330vA,port=2"})
                .code,
            0);
  const std::string out = Kvsim({"show", st}).out;
  EXPECT_NE(out.find("hub 1, port 3,"), std::string::npos) << out;
}

TEST(Kvsim, WithoutAdaptersTheDefaultStation) {
  TempDir tmp;
  const std::string st = tmp / "st";
  ASSERT_EQ(Kvsim({"init", st}).code, 0);
  const std::string out = Kvsim({"show", st}).out;
  EXPECT_NE(out.find("Adapter 0: KVL3330vA (product 7), IC code 7"), std::string::npos) << out;
  // Adapters count from 0, so the absence of "Adapter 1" shows that the default station has a
  // single one.
  EXPECT_EQ(out.find("Adapter 1"), std::string::npos) << out;
}

TEST(Kvsim, HostOptionsReachHostProfileAndPackages) {
  TempDir tmp;
  const std::string st = tmp / "st";
  const Outcome init =
      Kvsim({"init", st, "--os", "6.1", "--x86", "--ac", "0", "--battery", "42", "--inf",
             "kvu30x86w7.cat,02/01/2013,7.1", "--adapter", "chip=KVL3330vA,driver=none,suspend=1"});
  ASSERT_EQ(init.code, 0) << init.err;
  const std::string out = Kvsim({"show", st}).out;
  for (const char* line :
       {"Host: Windows 6.1 (32-bit)", "AC line offline, battery 42%",
        "oem0.inf (kvu30x86w7.cat, 02/01/2013,7.1)", "Driver version unreadable"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find("oem1.inf"), std::string::npos) << "--inf replaces the default package";
}

TEST(Kvsim, RegistryAndWindowsDirectoryGoWhereTheOptionsSay) {
  TempDir tmp;
  const std::string st = tmp / "st";
  // Both options take places inside the station folder, including folders that don't exist yet, as
  // the checks below look for them under st.
  ASSERT_EQ(Kvsim({"init", st, "--registry", "hklm/net.reg", "--windows-dir", "WINDOWS"}).code, 0);
  EXPECT_TRUE(fs::exists(st + "/hklm/net.reg"));
  EXPECT_TRUE(fs::exists(st + "/WINDOWS/INF/oem0.inf"));
  const std::string out = Kvsim({"show", st}).out;
  EXPECT_NE(out.find("Registry store: hklm/net.reg, 1 driver instance(s)"), std::string::npos)
      << out;
  // A station may lack a registry store and driver packages altogether; the show command then says
  // so in its description.
  ASSERT_EQ(Kvsim({"init", tmp / "bare", "--no-registry", "--no-inf"}).code, 0);
  const std::string bare = Kvsim({"show", tmp / "bare"}).out;
  EXPECT_NE(bare.find("Registry store: registry.reg (missing)"), std::string::npos) << bare;
  EXPECT_NE(bare.find("Driver packages: none"), std::string::npos) << bare;
}

TEST(Kvsim, BadSpecListsKeysAndChipsAndWritesNothing) {
  TempDir tmp;
  const std::string st = tmp / "st";
  // The first SPEC is good and the second bad. Nothing may be written for the good one, since the
  // whole command line is parsed before the station is created.
  const Outcome run =
      Kvsim({"init", st, "--adapter", "chip=KVL3330vA", "--adapter", "chip=KVL3330vA,speed=fast"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("bad adapter SPEC \"chip=KVL3330vA,speed=fast\": unknown key \"speed\""),
            std::string::npos)
      << run.err;
  // A bad SPEC must bring the help on SPEC keys and chips, not the general init usage. The names
  // looked for are samples from that list.
  EXPECT_NE(run.err.find("Valid SPEC keys"), std::string::npos);
  EXPECT_NE(run.err.find("  eeprom "), std::string::npos);
  EXPECT_NE(run.err.find("KVL3330vBseries"), std::string::npos);
  EXPECT_NE(run.err.find("J2500U"), std::string::npos);
  EXPECT_FALSE(fs::exists(st));
}

TEST(Kvsim, BadUsageIsRefused) {
  TempDir tmp;
  const std::string st = tmp / "st";
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // The two long --os values are past the 32-bit limit: 4294967296 is 2 to the power 32 and would
  // become 0 if cut to 32 bits. Likewise 101 is one past a full battery. The registry and Windows
  // folder values would lead out of the station, one as an absolute path and the other through
  // "..".
  const std::vector<Case> cases = {
      {{}, 2, "Usage:"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"init"}, 2, "missing station directory"},
      {{"init", st, "--os", "ten"}, 2, "bad value \"ten\" for --os"},
      {{"init", st, "--os", "4294967296.1"}, 2, "bad value \"4294967296.1\" for --os"},
      {{"init", st, "--os", "10.99999999999"}, 2, "bad value \"10.99999999999\" for --os"},
      {{"init", st, "--ac", "2"}, 2, "bad value \"2\" for --ac"},
      {{"init", st, "--battery", "101"}, 2, "bad value \"101\" for --battery"},
      {{"init", st, "--adapter"}, 2, "--adapter needs a value"},
      {{"init", st, "--registry", "/etc/reg"}, 2, "bad value \"/etc/reg\" for --registry"},
      {{"init", st, "--windows-dir", "../w"}, 2, "bad value \"../w\" for --windows-dir"},
      {{"init", st, "--colour"}, 2, "unknown option \"--colour\""},
      {{"init", st, "--no-adapters", "--adapter", "chip=7"}, 2, "exclude each other"},
      {{"init", st, "--adapter", "chip=7,port=2", "--adapter", "chip=7,port=2"},
       2,
       "another adapter sits at hub 1 port 2"},
      {{"show", st}, 1, "station.json: cannot read"},
      {{"show"}, 2, "Usage: kvsim show DIR"},
  };
  for (const Case& c : cases) {
    const Outcome run = Kvsim(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // All cases share st, so it must still be absent after each one; the show case relies on that
    // to find no station.json.
    EXPECT_FALSE(fs::exists(st));
  }
}

TEST(Kvsim, InitRefusesAnExistingStation) {
  TempDir tmp;
  const std::string st = tmp / "st";
  ASSERT_EQ(Kvsim({"init", st, "--adapter", "chip=KVL3360"}).code, 0);
  // Asks for another chip than the first init, so the show command below can tell whether the old
  // station was kept. The arguments are fine in themselves, hence exit code 1 and not 2.
  const Outcome again = Kvsim({"init", st, "--adapter", "chip=KVL3330vA"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos);
  EXPECT_NE(Kvsim({"show", st}).out.find("KVL3360"), std::string::npos);
}

TEST(Kvsim, FaultsAreAddedShownAndCleared) {
  TempDir tmp;
  const std::string st = tmp / "st";
  ASSERT_EQ(Kvsim({"init", st, "--adapter", "chip=KVL3360", "--adapter", "chip=KVL3330vA"}).code,
            0);
  // A single address is given here, but the show command prints it as a range with equal ends,
  // E612-E612.
  Outcome run = Kvsim({"fault", st, "1", "transfer,dir=read,space=pla,addr=E612,at=2,count=3"});
  ASSERT_EQ(run.code, 0) << run.err;
  // A second fault is added to the first and doesn't replace it, so both must be shown below.
  ASSERT_EQ(Kvsim({"fault", st, "1", "unplug,after=40"}).code, 0);
  std::string out = Kvsim({"show", st}).out;
  EXPECT_NE(out.find("Fault: transfer,dir=read,space=pla,addr=E612-E612,at=2,count=3\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Fault: unplug,after=40\n"), std::string::npos) << out;

  // A probability of 2 is more than certainty and must be refused as bad usage.
  run = Kvsim({"fault", st, "1", "transfer,p=2"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("probability"), std::string::npos) << run.err;
  run = Kvsim({"fault", st, "5", "unplug"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("no adapter 5"), std::string::npos) << run.err;

  ASSERT_EQ(Kvsim({"fault", st, "1", "clear"}).code, 0);
  out = Kvsim({"show", st}).out;
  // Searches the whole output, which works because adapter 0 was never given a fault.
  EXPECT_EQ(out.find("Fault: "), std::string::npos) << out;
}

// A fault is held to the same rules as an adapter SPEC, against the adapter's own chip, and a
// refused one leaves the station as it was.
TEST(Kvsim, FaultsAreCheckedAgainstTheirAdapter) {
  TempDir tmp;
  const std::string st = tmp / "st";
  ASSERT_EQ(Kvsim({"init", st, "--adapter", "chip=KVL3360", "--adapter", "chip=KVL3330vA"}).code,
            0);
  struct Case {
    const char* adapter;
    const char* fault;
    int code;
    const char* message;
  };
  // Positions are hex and bounded by the chip's eFuse size. Adapter 1 has 256 bytes, so FF (255)
  // is the last one allowed and 100 (256) is refused, even as the end of a range that starts
  // inside at F0. Adapter 0 has 2048 bytes, so 7FF passes and 800 doesn't. A key given twice is
  // refused even when another key stands between.
  const Case cases[] = {
      {"1", "transfer,dir=read,dir=write", 2, "\"dir\" is given twice"},
      {"1", "transfer,count=2,at=3,count=4", 2, "\"count\" is given twice"},
      {"1", "efuse-unburnable,pos=100", 2, "positions 0 to 255"},
      {"1", "efuse-unburnable,pos=F0-100,bits=01", 2, "positions 0 to 255"},
      {"0", "efuse-unburnable,pos=800", 2, "positions 0 to 2047"},
      {"1", "efuse-unburnable,pos=FF", 0, ""},
      {"0", "efuse-unburnable,pos=7FF", 0, ""},
      {"1", "efuse-unburnable,bits=80", 0, ""},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because accepted faults stay on the station and add up from one
    // case to the next.
    const std::string before = Kvsim({"show", st}).out;
    const Outcome run = Kvsim({"fault", st, c.adapter, c.fault});
    EXPECT_EQ(run.code, c.code) << c.fault << ": " << run.err;
    // An empty message is found in any text, so for accepted faults only the exit code counts.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.fault << ": " << run.err;
    if (c.code != 0) {
      EXPECT_EQ(Kvsim({"show", st}).out, before) << c.fault;
    }
  }
}

TEST(Kvsim, ShowReportsABrokenStationWithFileAndProblem) {
  TempDir tmp;
  const std::string st = tmp / "st";
  ASSERT_EQ(Kvsim({"init", st, "--adapter", "chip=KVL3360"}).code, 0);
  // Cuts the image to half of the 2048 bytes that the chip needs, which the show command must
  // treat as a failure and not as a shorter eFuse.
  fs::resize_file(st + "/adapters/0/efuse.bin", 1024);
  const Outcome run = Kvsim({"show", st});
  EXPECT_EQ(run.code, 1);
  // The file named as the library names it: the station folder joined with the image's place.
  EXPECT_EQ(run.err, "kvsim show: " + (fs::path(st) / "adapters/0/efuse.bin").string() +
                         ": the image holds 1024 bytes, the chip needs 2048\n");
}

TEST(Kvsim, ShowNamesTheBrokenHostProfileWithItsPlace) {
  TempDir tmp;
  const std::string st = tmp / "st";
  ASSERT_EQ(Kvsim({"init", st, "--adapter", "chip=KVL3360"}).code, 0);
  tmp.Write("st/host.json", "{\n  \"windows64\": true,\n}\n");
  const Outcome run = Kvsim({"show", st});
  // Unlike a broken image, a broken host profile is reported in the Host line of the normal
  // output, so this looks in out and not in err.
  EXPECT_NE(run.out.find("Host: " + (fs::path(st) / "host.json").string() +
                         ": not valid JSON (line 3, column 1)\n"),
            std::string::npos)
      << run.out;
}

}  // namespace KV_UNITY_ID
}  // namespace kvtools
