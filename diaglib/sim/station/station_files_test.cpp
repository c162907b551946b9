/*
 * Builds station directories on disk, reads, damages, replaces and reopens them, and pins the text
 * of the description, host, INF and registry files. Most disk tests take one path: ThreeAdapters
 * gives a StationSetup, CreateStation writes it under a fresh TempDir, and the result is checked
 * through the files themselves or through Station::Open. The fault tests work on text alone, from
 * fault specs to FaultDesc values to JSON and back. Tests share helpers but no state, so they can
 * run in any order. Many checks compare the wording of error messages, so rewording a message
 * means changing the expectation here too.
 */
#include "diaglib/sim/station/station_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/station/station.h"
#include "diaglib/sim/station/station_json.h"
#include "diaglib/sim/testing/test_station.h"
#include "platform/host_profile.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::TempDir;
namespace fs = std::filesystem;

// The three chips are picked so that their media differ: adapter 0 has an eFuse and no EEPROM,
// adapter 1 has both, and adapter 2 has flash and dash images and no eFuse. Tests address the
// adapters by these positions, so the order of the specs matters.
StationSetup ThreeAdapters() {
  StationSetup setup;
  size_t i = 0;
  for (const char* spec :
       {"chip=KVL3330AM,hub=1,port=3", "chip=KVL3360,eeprom=twsi256", "chip=KVL3480EPU,port=4"}) {
    AdapterSetup a;
    std::string error;
    // EXPECT is needed here because the ASSERT macros return without a value and so cannot be used
    // in a function that returns a setup.
    EXPECT_TRUE(ParseAdapterSpec(spec, i++, &a, &error)) << error;
    setup.station.adapters.push_back(a.desc);
    // Grows in step with the adapter list, so entry n belongs to adapter n.
    setup.selective_suspend.push_back(a.selective_suspend);
  }
  // The package is derived from the host as it is now. A test that changes setup.host afterwards
  // has to build the package again, as HostFilesFollowTheSetup does.
  setup.inf_packages.push_back(DefaultInfPackage(setup.host));
  return setup;
}

// Replaces the whole file. Binary mode keeps line ends as given, and the temporary stream closes
// at the end of the statement, so the text is on disk when the function returns.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A failed read marks the test as failed but does not stop it; the caller goes on with the text it
// gets.
std::string ReadText(const std::string& path) {
  std::string text;
  std::string error;
  EXPECT_TRUE(ReadTextFile(path, &text, &error)) << error;
  return text;
}

// Checks which files a new station holds, which images it must not hold, and that the build leaves
// nothing behind.
TEST(StationFiles, CreatesEveryMediumWithItsSize) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  std::string error;
  ASSERT_TRUE(CreateStation(dir, ThreeAdapters(), &error)) << error;
  struct Case {
    const char* file;
    uintmax_t size;
  };
  const Case cases[] = {
      {"adapters/0/efuse.bin", 256},
      {"adapters/1/efuse.bin", 2048},
      {"adapters/1/eeprom.bin", 256},
      {"adapters/2/flash.bin", 2 * 1024 * 1024},
      {"adapters/2/dash.bin", 128},
      {"station.json", 0},
      {"host.json", 0},
      {"registry.reg", 0},
      {"windows/INF/oem0.inf", 0},
  };
  for (const Case& c : cases) {
    const fs::path path = fs::path(dir) / c.file;
    ASSERT_TRUE(fs::exists(path)) << c.file;
    // Size 0 in the table means that only the file's existence is checked, because the length of
    // the text files is not fixed here.
    if (c.size != 0) {
      EXPECT_EQ(fs::file_size(path), c.size) << c.file;
    }
  }
  EXPECT_FALSE(fs::exists(fs::path(dir) / "adapters/0/eeprom.bin"));
  EXPECT_FALSE(fs::exists(fs::path(dir) / "adapters/2/efuse.bin"));
  // Nothing of the temporary build is left beside the station.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) {
    ++entries;
  }
  // The single entry is the station directory "st" itself; a leftover temporary directory beside
  // it would make the count 2.
  EXPECT_EQ(entries, 1u);
}

// Equality of the whole description catches a field that is written but not read, or the reverse.
// Opening the station then shows that the images on disk fit that description as well.
TEST(StationFiles, DescriptionRoundTripsAndStationReopens) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  const StationSetup setup = ThreeAdapters();
  std::string error;
  ASSERT_TRUE(CreateStation(dir, setup, &error)) << error;
  StationDesc read;
  ASSERT_TRUE(ReadStationDesc(dir, &read, &error)) << error;
  EXPECT_EQ(read, setup.station);
  std::shared_ptr<Station> station = Station::Open(dir, &error);
  ASSERT_NE(station, nullptr) << error;
  EXPECT_EQ(station->size(), 3u);
}

// Each kind of fault as station.json stores it: the keys and the form of each value are the
// file format, and a fault read back is the fault written.
TEST(StationFiles, FaultsKeepTheirJsonForm) {
  // The text is the spec form that ParseFaultSpec takes, and json is the exact compact dump
  // expected for it, key order included.
  struct Case {
    const char* text;
    const char* json;
  };
  // The rows also pin the conversions: count=ever is stored as 0, bits=81 as "0x81", and a word
  // range gets two hexadecimal digits where a page range gets four. Settings left out of a
  // transfer spec still appear with their defaults, such as seed 1, while status_lost appears only
  // when it was asked for.
  const Case cases[] = {
      {"transfer,dir=read,space=pla,addr=E612-E612,at=2,count=3",
       R"({"kind":"transfer","direction":"read","space":"pla","first":"0xE612","last":"0xE612",)"
       R"("at":2,"count":3,"probability":0.0,"seed":1})"},
      {"transfer,dir=any,space=any,addr=0000-FFFF,at=1,count=ever,lost=status",
       R"({"kind":"transfer","direction":"any","space":"any","first":"0x0000","last":"0xFFFF",)"
       R"("at":1,"count":0,"probability":0.0,"seed":1,"status_lost":true})"},
      {"transfer,dir=write,space=usb,addr=D000-D0FF,at=5,p=0.25,seed=9",
       R"({"kind":"transfer","direction":"write","space":"usb","first":"0xD000","last":"0xD0FF",)"
       R"("at":5,"count":1,"probability":0.25,"seed":9})"},
      {"unplug,after=12", R"({"kind":"unplug","after":12})"},
      {"efuse-busy,cmd=program", R"({"kind":"efuse-busy","command":"program"})"},
      {"efuse-unburnable,pos=0040-0047,bits=81",
       R"({"kind":"efuse-unburnable","first":"0x0040","last":"0x0047","bits":"0x81"})"},
      {"efuse-weak,pos=0010-0011,bits=0F",
       R"({"kind":"efuse-weak","first":"0x0010","last":"0x0011","bits":"0x0F"})"},
      {"efuse-burn-lost,at=2,count=ever", R"({"kind":"efuse-burn-lost","at":2,"count":0})"},
      {"busy,space=usb,addr=CFFE-CFFE",
       R"({"kind":"busy","space":"usb","first":"0xCFFE","last":"0xCFFE"})"},
      {"eeprom-busy,cmd=write", R"({"kind":"eeprom-busy","command":"write"})"},
      {"eeprom-wrong,word=40-40,count=3,bits=8001",
       R"({"kind":"eeprom-wrong","first":"0x40","last":"0x40","count":3,"bits":"0x8001"})"},
      {"eeprom-lost,word=00-7F,count=ever",
       R"({"kind":"eeprom-lost","first":"0x00","last":"0x7F","count":0})"},
      {"flash-program,page=0100-01FF,at=1,count=ever",
       R"({"kind":"flash-program","first":"0x0100","last":"0x01FF","at":1,"count":0})"},
      {"flash-busy,at=4", R"({"kind":"flash-busy","at":4})"},
      {"flash-status-lost,at=3,count=1", R"({"kind":"flash-status-lost","at":3,"count":1})"},
      {"flash-protected", R"({"kind":"flash-protected"})"},
  };
  StationDesc station = ThreeAdapters().station;
  // One adapter carries all the faults, so a fault's index in the file equals its index in the
  // table.
  station.adapters.resize(1);
  for (const Case& c : cases) {
    FaultDesc fault;
    std::string error;
    ASSERT_TRUE(ParseFaultSpec(c.text, &fault, &error)) << c.text << ": " << error;
    station.adapters[0].faults.push_back(fault);
  }
  const std::string text = StationToText(station);
  // ordered_json keeps the keys in file order. The plain json type would sort them, and the
  // comparison of dumps would no longer show the order written.
  const auto written = nlohmann::ordered_json::parse(text)["adapters"][0]["faults"];
  // The loop below indexes both lists, so a difference in length has to stop the test first.
  ASSERT_EQ(written.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(written[i].dump(), cases[i].json) << cases[i].text;
  }
  StationDesc read;
  std::string error;
  ASSERT_TRUE(StationFromText(text, &read, &error)) << error;
  EXPECT_EQ(read, station);
  // Older files gave a flash-busy fault a count, which means nothing for it: they still open.
  auto older = nlohmann::ordered_json::parse(text);
  for (auto& fault : older["adapters"][0]["faults"]) {
    if (fault["kind"] == "flash-busy") {
      fault["count"] = 1;
    }
  }
  ASSERT_TRUE(StationFromText(older.dump(), &read, &error)) << error;
  // The added count leaves no trace: the result equals the station that never had it.
  EXPECT_EQ(read, station);
}

// The TempDir's own path serves as the target because it exists already; even an otherwise empty
// directory is refused.
TEST(StationFiles, RefusesToCreateOverAnExistingDirectory) {
  TempDir tmp;
  std::string error;
  EXPECT_FALSE(CreateStation(tmp.path(), ThreeAdapters(), &error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;
}

// Shows that a change made through an open station reaches the image file directly.
TEST(StationFiles, ImagesAreTheStorageItself) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  std::string error;
  ASSERT_TRUE(CreateStation(dir, ThreeAdapters(), &error)) << error;
  std::shared_ptr<Station> station = Station::Open(dir, &error);
  ASSERT_NE(station, nullptr) << error;
  // The station stays open until the test ends, so the byte read below cannot have been written by
  // closing it.
  station->adapter(0).WithMedia([](AdapterMedia& m) { m[Medium::kEfuse].bytes()[17] = 0x42; });
  // Another reader of the file sees the change at once, without any flush or close.
  std::ifstream in(dir + "/adapters/0/efuse.bin", std::ios::binary);
  in.seekg(17);
  // A failed seek or read makes get() return end-of-file, which is not 0x42, so that fails the
  // test too.
  EXPECT_EQ(in.get(), 0x42);
}

// The marker is the four bytes 20 E8 14 and the mark, followed by a blank byte. Its position
// depends on the chip (0xC8 or 0x250 here), and the mark is 1 by default and 3 for tested=es.
TEST(StationFiles, FactoryEfuseCarriesTheProductionTestMarker) {
  struct Case {
    const char* spec;
    size_t marker_at;  // 0: no marker
    uint8_t mark;
    size_t calibration;
  };
  const Case cases[] = {
      {"chip=KVL3330vA", 0xC8, 1, 0},
      {"chip=KVL3330vA,tested=es", 0xC8, 3, 0},
      {"chip=KVL3330vA,tested=no", 0, 0, 0},
      {"chip=KVL3360", 0x250, 1, 0},
      {"chip=KVL3310B", 0xC8, 1, 32},
      {"chip=KVL3330BvA", 0xC8, 1, 48},
      {"chip=KVL3330BvA,tested=es", 0xC8, 3, 0},
  };
  for (const Case& c : cases) {
    testing::TestStation st({c.spec});
    // The bytes are copied inside the callback, because a span only refers to storage and does not
    // keep it available after the call.
    std::vector<uint8_t> fuses = st.adapter(0).WithMedia([](AdapterMedia& m) {
      std::span<uint8_t> b = m[Medium::kEfuse].bytes();
      return std::vector<uint8_t>(b.begin(), b.end());
    });
    // A blank eFuse byte reads 0xFF, so each byte with another value counts as programmed.
    size_t programmed = 0;
    for (uint8_t b : fuses) {
      programmed += b != 0xFF;
    }
    if (c.marker_at != 0) {
      EXPECT_EQ(fuses[c.marker_at], 0x20) << c.spec;
      EXPECT_EQ(fuses[c.marker_at + 1], 0xE8) << c.spec;
      EXPECT_EQ(fuses[c.marker_at + 2], 0x14) << c.spec;
      EXPECT_EQ(fuses[c.marker_at + 3], c.mark) << c.spec;
      EXPECT_EQ(fuses[c.marker_at + 4], 0xFF) << c.spec;
    }
    for (size_t i = 0; i < c.calibration; ++i) {
      EXPECT_NE(fuses[i], 0xFF) << c.spec << " calibration byte " << i;
    }
    // With no calibration bytes this looks at byte 0; with 32 of them it looks at byte 32, the
    // first one behind them.
    EXPECT_EQ(fuses[c.calibration], 0xFF) << c.spec << ": the main area starts blank";
    // The total finds stray bytes that the checks above do not look at. KVL3310B must have 32 + 4
    // = 36 programmed bytes, KVL3330BvA 48 + 4 = 52, and a chip with tested=no none.
    EXPECT_EQ(programmed, c.calibration + (c.marker_at != 0 ? 4 : 0)) << c.spec;
  }
}

// A malformed or partial station gives one error that names the file and the problem.
TEST(StationFiles, BrokenStationsNameFileAndProblem) {
  // Each case damages a good station in one way. The file is relative to the station directory,
  // and the problem is a part of the message expected after it.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    const char* file;
    const char* problem;
  };
  const Case cases[] = {
      {"no description", [](const std::string& d) { fs::remove(d + "/station.json"); },
       "station.json", "cannot read"},
      {"bad JSON",
       [](const std::string& d) {
         WriteText(d + "/station.json", "{\n  \"format\": 1,\n  oops\n}");
       },
       "station.json", "not valid JSON (line 3, column 3)"},
      {"number out of range",
       [](const std::string& d) {
         // 1E400 is well-formed JSON but too large for a double, so the parser reports it through
         // another exception than a syntax error, and no position is given.
         WriteText(d + "/station.json",
                   "{\"format\":1,\"adapters\":[{\"chip\":\"KVL3360\",\"hub\":1E400}]}");
       },
       "station.json", "not valid JSON (a number out of range)"},
      {"wrong format",
       [](const std::string& d) {
         WriteText(d + "/station.json", "{\"format\": 7, \"adapters\": []}");
       },
       "station.json", "format: expected format 1"},
      {"no adapter list",
       [](const std::string& d) { WriteText(d + "/station.json", "{\"format\": 1}"); },
       "station.json", "adapters: expected a list of adapters"},
      {"unknown chip",
       [](const std::string& d) {
         WriteText(d + "/station.json", "{\"format\":1,\"adapters\":[{\"chip\":\"KVL1234\"}]}");
       },
       "station.json", "adapters[0].chip: unknown chip \"KVL1234\""},
      {"unknown key",
       [](const std::string& d) {
         WriteText(d + "/station.json",
                   "{\"format\":1,\"adapters\":[{\"chip\":\"KVL3360\",\"colour\":1}]}");
       },
       "station.json", "adapters[0].colour: unknown key"},
      {"bad hub",
       [](const std::string& d) {
         // A text is allowed where a number is expected, but it has to parse as one; "x" does not.
         WriteText(d + "/station.json",
                   "{\"format\":1,\"adapters\":[{\"chip\":\"KVL3360\",\"hub\":\"x\"}]}");
       },
       "station.json", "adapters[0].hub: expected a number from 0 to 65535"},
      {"missing image", [](const std::string& d) { fs::remove(d + "/adapters/1/efuse.bin"); },
       "adapters/1/efuse.bin", "cannot open the image: No such file or directory"},
      {"short image",
       [](const std::string& d) { fs::resize_file(d + "/adapters/2/flash.bin", 4096); },
       "adapters/2/flash.bin", "the image holds 4096 bytes, the chip needs 2097152"},
      {"image is a directory",
       [](const std::string& d) {
         // The file has to go first, since a directory cannot be created under a name that is
         // taken.
         fs::remove(d + "/adapters/0/efuse.bin");
         fs::create_directory(d + "/adapters/0/efuse.bin");
       },
       "adapters/0/efuse.bin", "cannot open the image: Is a directory"},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh station, so the damage of one cannot hide or cause the error of
    // another.
    TempDir tmp;
    const std::string dir = tmp / "st";
    std::string error;
    ASSERT_TRUE(CreateStation(dir, ThreeAdapters(), &error)) << error;
    c.damage(dir);
    EXPECT_EQ(Station::Open(dir, &error), nullptr) << c.name;
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the full path of the damaged file.
    EXPECT_EQ(error.rfind(dir + "/" + c.file + ": ", 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// Only the chip is required for an adapter; the other keys fall back to defaults that depend on
// the chip and the position.
TEST(StationFiles, MinimalHandWrittenDescriptionTakesDefaults) {
  StationDesc station;
  std::string error;
  ASSERT_TRUE(StationFromText(
      R"({"format": 1, "adapters": [{"chip": "KVL3360"}, {"chip": "7", "port": 9}]})", &station,
      &error))
      << error;
  ASSERT_EQ(station.adapters.size(), 2u);
  EXPECT_EQ(station.adapters[0].ic_code, 14);
  // The chip "7" is not a name but a product index given as text.
  EXPECT_EQ(station.adapters[1].product, 7);
  EXPECT_EQ(station.adapters[1].port, 9);
  // Instance IDs made by default must differ within a station, because a description with two
  // equal ones is refused, as the next test shows.
  EXPECT_NE(station.adapters[0].instance_id, station.adapters[1].instance_id);
}

// Tries a bad replacement first and a good one after it, so the failed attempt must also leave the
// station in a state that can still be replaced.
TEST(StationFiles, ReplaceKeepsTheOldDescriptionWhenTheNewOneIsInvalid) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  std::string error;
  StationSetup setup = ThreeAdapters();
  ASSERT_TRUE(CreateStation(dir, setup, &error)) << error;
  const std::string before = ReadText(dir + "/station.json");
  StationDesc bad = setup.station;
  // Two adapters with the same instance ID are each valid alone; only a check over the whole
  // station can refuse them.
  bad.adapters[1].instance_id = bad.adapters[0].instance_id;
  EXPECT_FALSE(ReplaceStationDesc(dir, bad, &error));
  EXPECT_NE(error.find("instance_id"), std::string::npos) << error;
  // The comparison is on the raw text, so even a rewrite with the same meaning but another layout
  // would fail.
  EXPECT_EQ(ReadText(dir + "/station.json"), before);
  StationDesc good = setup.station;
  // A default-constructed fault passes validation, so this is a small valid change to the
  // description.
  good.adapters[0].faults.push_back(FaultDesc{});
  ASSERT_TRUE(ReplaceStationDesc(dir, good, &error)) << error;
  StationDesc read;
  ASSERT_TRUE(ReadStationDesc(dir, &read, &error)) << error;
  EXPECT_EQ(read, good);
}

// Checks the meaning and not the text: every fault goes through writing and reading and must
// compare equal. The values differ from those in FaultsKeepTheirJsonForm, and the faults sit on
// the second adapter.
TEST(StationJson, EveryFaultKindSurvivesTheStationFile) {
  StationDesc station = ThreeAdapters().station;
  for (const char* spec :
       {"transfer,dir=read,space=pla,addr=E612-E612,at=2,count=3", "unplug,after=7",
        "efuse-busy,cmd=read", "efuse-unburnable,pos=0010-0013,bits=0F",
        "busy,space=usb,addr=CFFE-CFFE", "eeprom-busy,cmd=read",
        "eeprom-wrong,word=10-11,count=3,bits=0100", "eeprom-lost,word=05-05,count=ever",
        "flash-program,page=0010-0013,at=2,count=ever", "flash-busy,at=3",
        "flash-status-lost,at=1,count=2", "flash-protected"}) {
    FaultDesc fault;
    std::string error;
    ASSERT_TRUE(ParseFaultSpec(spec, &fault, &error)) << error;
    station.adapters[1].faults.push_back(fault);
  }
  StationDesc read;
  std::string error;
  ASSERT_TRUE(StationFromText(StationToText(station), &read, &error)) << error;
  EXPECT_EQ(read, station);
}

// Uses host values that differ from the defaults, such as 6.1 for 10.0 and 40 percent for 100, so
// a field that is dropped on the way shows up.
TEST(StationFiles, HostFilesFollowTheSetup) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  StationSetup setup = ThreeAdapters();
  setup.host.os_version = "6.1";
  setup.host.windows64 = false;
  setup.host.ac_line = 0;
  setup.host.battery_percent = 40;
  // Built after the host was changed, so the first package names the catalog for 32-bit 6.1. The
  // second gives its own catalog, date and version, which must end up in oem1.inf.
  setup.inf_packages = {DefaultInfPackage(setup.host), {"kvu30x86w7.cat", "02/01/2013", "7.1"}};
  // One entry for each adapter: "1" and "0" are values to write, while an empty text means that no
  // value is written at all.
  setup.selective_suspend = {"1", "", "0"};
  std::string error;
  ASSERT_TRUE(CreateStation(dir, setup, &error)) << error;
  HostProfile host;
  ASSERT_TRUE(HostProfileFromText(ReadText(dir + "/host.json"), &host, &error)) << error;
  EXPECT_EQ(host, setup.host);
  EXPECT_NE(ReadText(dir + "/windows/INF/oem0.inf").find("CatalogFile = kvux86w7.cat"),
            std::string::npos);
  EXPECT_NE(ReadText(dir + "/windows/INF/oem1.inf").find("DriverVer   = 02/01/2013,7.1"),
            std::string::npos);
  const std::string reg = ReadText(dir + "/registry.reg");
  EXPECT_EQ(reg.rfind("REGEDIT4\r\n", 0), 0u);
  // The value must follow ComponentId directly under the 0000 subkey. The four backslashes of the
  // literal are two in the file, where the .reg format doubles each one.
  EXPECT_NE(reg.find("\\0000]\r\n\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3330\"\r\n"
                     "\"*SelectiveSuspend\"=\"1\""),
            std::string::npos)
      << reg;
  // The blank line straight after ComponentId ends the section, which proves that nothing else was
  // written for this instance.
  EXPECT_NE(reg.find("\\0001]\r\n\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3360\"\r\n\r\n"),
            std::string::npos)
      << "no *SelectiveSuspend value for the second instance\n"
      << reg;
}

// A missing key keeps its default, a bad value is refused by name.
TEST(HostProfile, DefaultsForMissingKeysAndErrorsForBadOnes) {
  HostProfile host;
  std::string error;
  ASSERT_TRUE(HostProfileFromText(R"({"power": {"ac_line": 255}})", &host, &error)) << error;
  EXPECT_EQ(host.os_version, "10.0");
  EXPECT_EQ(host.ac_line, 255);
  EXPECT_EQ(host.battery_percent, 100);
  EXPECT_FALSE(HostProfileFromText(R"({"os_version": "ten"})", &host, &error));
  EXPECT_NE(error.find("os_version"), std::string::npos);
  EXPECT_FALSE(HostProfileFromText(R"({"power": {"battery_percent": 300}})", &host, &error));
  EXPECT_NE(error.find("battery_percent"), std::string::npos);
  EXPECT_FALSE(HostProfileFromText(R"({"power": {"battery_percent": 1E400}})", &host, &error));
  // The message is compared as a whole: this function gets only text, so it puts no file name in
  // front.
  EXPECT_EQ(error, "not valid JSON (a number out of range)");
}

// What kvsim shows of a station's host is what the tool will meet: a value the tool's platform
// layer refuses (a power line state or a percentage it cannot be) is refused here too.
TEST(HostProfile, ReadsAsTheToolsPlatformLayerReadsIt) {
  // Both parsers must refuse each text and give the same message, so a rewording on one side has
  // to be made on the other as well.
  for (const char* text : {R"({"power": {"ac_line": 7}})", R"({"power": {"battery_percent": 101}})",
                           R"({"registry": ""})"}) {
    HostProfile host;
    std::string error;
    platform::HostProfile platformHost;
    std::string problem;
    EXPECT_FALSE(platform::ParseHostProfile(text, platformHost, problem)) << text;
    EXPECT_FALSE(HostProfileFromText(text, &host, &error)) << text;
    EXPECT_EQ(error, problem);
  }
}

// The catalog depends on the version and the bitness together: 10.0 gives kvux64w10.cat or
// kvux86w10.cat. 6.2 and 6.3 share one catalog, and 64-bit 5.0 gives an empty name.
TEST(HostFiles, DefaultCatalogFollowsVersionAndBitness) {
  struct Case {
    const char* os;
    bool x64;
    const char* catalog;
  };
  const Case cases[] = {{"5.0", true, ""},
                        {"5.1", false, "kvuxp.cat"},
                        {"6.0", true, "kvux64lh.cat"},
                        {"6.1", false, "kvux86w7.cat"},
                        {"6.2", true, "kvux64w8.cat"},
                        {"6.3", true, "kvux64w8.cat"},
                        {"10.0", true, "kvux64w10.cat"},
                        {"10.0", false, "kvux86w10.cat"}};
  for (const Case& c : cases) {
    HostProfile host;
    host.os_version = c.os;
    host.windows64 = c.x64;
    EXPECT_EQ(DefaultCatalog(host), c.catalog) << c.os;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
