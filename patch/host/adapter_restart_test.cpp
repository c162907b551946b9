/*
 * Checks the driver restart from three sides: the instance ID decoded from a device record, the
 * tool's name and argument vector, and whole ResetKvnAdapter runs against simulated adapters. The
 * fixture creates a station on disk, makes it the current one of this process and puts its
 * directory in KVL_SIM, so the library and a started tool work on the same state. A run picks its
 * tool through PATH: KV_TOOLS_DIR, a recording shell script, or a directory that holds no tool.
 * ResetKvnAdapter closes the adapter, so a test opens the device anew before it reads registers
 * again.
 */
#include "patch/host/adapter_restart.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>

#include "diaglib/sim/testing/test_station.h"
#include "patch/host/instance_id.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

// The directory goes in front, so its tool is found before one of the same name elsewhere. Without
// a PATH the two usual system directories follow it.
std::string PathWith(const std::string& first) {
  const char* path = std::getenv("PATH");
  return first + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

// Writes the ID as UTF-16 code units, low byte first: U+20AC becomes the bytes AC 20. The field is
// zeroed first, so a shorter ID ends in a NUL. An ID of KVL_INSTANCE_ID_CHARS units fills the
// field and leaves no NUL, and units past that are dropped.
void SetInstanceId(KvlDeviceEntry& device, const std::u16string& id) {
  uint8_t* field = device.LibraryPrivate + KVL_INSTANCE_ID_OFFSET;
  std::memset(field, 0, 2 * KVL_INSTANCE_ID_CHARS);
  for (size_t i = 0; i < id.size() && i < KVL_INSTANCE_ID_CHARS; ++i) {
    field[2 * i] = static_cast<uint8_t>(id[i] & 0xFF);
    field[2 * i + 1] = static_cast<uint8_t>(id[i] >> 8);
  }
}

TEST(InstanceId, TheRecordsUtf16TextAsUtf8) {
  struct Case {
    std::u16string field;
    std::string id;
  };
  const Case cases[] = {
      {u"USB\\VID_3A7E&PID_3330\\02CB5E000001", "USB\\VID_3A7E&PID_3330\\02CB5E000001"},
      {u"", ""},
      {u"USB\\VID_3A7E&PID_3330\\caf\u00e9", "USB\\VID_3A7E&PID_3330\\caf\xc3\xa9"},
      {u"A\u20acB",
       "A\xe2\x82\xac"
       "B"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"x\xd800y", "x\xef\xbf\xbdy"},  // a lone surrogate
      // A field without its NUL ends at the field's end.
      {std::u16string(KVL_INSTANCE_ID_CHARS, u'Z'), std::string(KVL_INSTANCE_ID_CHARS, 'Z')},
  };
  for (const Case& c : cases) {
    KvlDeviceEntry device{};
    // The filler is not zero, so in the case without a NUL a read past the field's end would add
    // characters and fail the comparison.
    std::memset(&device, 0xEE, sizeof device);  // whatever lies around the field
    SetInstanceId(device, c.field);
    EXPECT_EQ(AdapterInstanceId(device), c.id) << c.id;
  }
}

TEST(AdapterRestart, ToolAndArgumentsFollowTheHost) {
  EXPECT_EQ(RestartToolArguments("USB\\VID_3A7E&PID_3330\\02CB5E000001"),
            (std::vector<std::string>{"restart", "@USB\\VID_3A7E&PID_3330\\02CB5E000001"}));
  for (const bool win64 : {true, false}) {
    TestHost host(win64 ? R"({"windows64": true})" : R"({"windows64": false})");
    // RestartToolName takes no argument; the bitness reaches it through the host directory named
    // here.
    ScopedEnv sim("KVL_SIM", host.dir().string());
    EXPECT_STREQ(RestartToolName(), win64 ? "devcon64" : "devcon32");
  }
}

// A station on disk that both this process (the library) and the started tool work on.
class AdapterRestartTest : public ::testing::Test {
 protected:
  // Makes a KVL3360 as adapter 0 and a KVL3330vA as adapter 1. A test may call it more than once,
  // as stations_ gives each station a directory of its own (st0, st1). It must stay void, because
  // the ASSERT macros return from it.
  void MakeStation(bool windows64) {
    kvsim::StationSetup setup;
    setup.host.windows64 = windows64;
    size_t i = 0;
    for (const char* spec : {"chip=KVL3360", "chip=KVL3330vA"}) {
      kvsim::AdapterSetup a;
      std::string error;
      ASSERT_TRUE(kvsim::ParseAdapterSpec(spec, i++, &a, &error)) << error;
      setup.station.adapters.push_back(a.desc);
    }
    dir_ = (tmp_.Path() / ("st" + std::to_string(stations_++))).string();
    std::string error;
    ASSERT_TRUE(kvsim::CreateStation(dir_, setup, &error)) << error;
    station_ = kvsim::Station::Open(dir_, &error);
    ASSERT_NE(station_, nullptr) << error;
    kvsim::UseStation(station_);
    sim_.reset();
    sim_.emplace("KVL_SIM", dir_);
  }
  // Takes the process off this test's station, so a later test does not find it still in use.
  void TearDown() override { kvsim::UseStation(nullptr); }

  // Adapter `i` as the adapter search leaves it: open, in diagnostic mode.
  Adapter Opened(uint32_t i) {
    Adapter adapter{};
    adapter.NicIndex = i;
    adapter.Device = kvsim::testing::OpenDevice(i);
    adapter.DiagEnabled = 1;
    adapter.HandleOpen = 1;
    return adapter;
  }

  // A stand-in for the tool under `name` that writes its arguments, one a line, to `record`.
  std::string RecordingTool(const std::string& name, const std::string& record) {
    const std::filesystem::path bin = tmp_.Path() / "recording";
    // The script's printf reuses its format for each argument, so two arguments give two lines,
    // and a split or quoted ID would show in the record.
    const std::filesystem::path tool =
        tmp_.Write("recording/" + name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    ::chmod(tool.c_str(), 0755);
    return bin.string();
  }

  // Declared first and so destroyed last, after sim_ and station_, which refer to a directory
  // inside it.
  TempDir tmp_;
  int stations_ = 0;
  std::string dir_;
  std::shared_ptr<kvsim::Station> station_;
  std::optional<ScopedEnv> sim_;
};

// Restarts adapter 1 of two, so a restart of the wrong adapter or of both shows in the counters of
// adapter 0.
TEST_F(AdapterRestartTest, TheToolRestartsExactlyThisAdapter) {
  MakeStation(true);
  ScopedEnv path("PATH", PathWith(KV_TOOLS_DIR));
  Adapter adapter = Opened(1);
  // Leaves a value that the restart must change: 0xB000 goes in and 0xA000 is read back
  // afterwards, so bit 12 shows that the chip came up anew.
  ASSERT_TRUE(kvsim::testing::WriteLe(adapter.Device, KVL_SPACE_PLA, 0xE86C, 2, 0xB000));
  TestContext context;
  context->DbgMsgLevel |= DBG_TRACE;
  StdoutCapture console;
  EXPECT_EQ(ResetKvnAdapter(context.get(), &adapter), 0u);
  EXPECT_EQ(context.Log(), "#1 ResetKvnAdapter ====>\n#1 <==== ResetKvnAdapter\n");
  // Closed first: diagnostic mode left, handle given back.
  EXPECT_EQ(adapter.DiagEnabled, 0u);
  EXPECT_EQ(adapter.HandleOpen, 0u);
  EXPECT_EQ(station_->open_handles(), 0u);
  EXPECT_EQ(station_->restart_count(1), 1u);
  EXPECT_EQ(station_->restart_count(0), 0u);
  // This process sees the restart when it opens the adapter again.
  KvlDeviceEntry again = kvsim::testing::OpenDevice(1);
  EXPECT_EQ(kvsim::testing::ReadLe(again, KVL_SPACE_PLA, 0xE86C, 2), 0xA000u);
  EXPECT_EQ(station_->adapter(1).restarts(), 1u);
  EXPECT_EQ(station_->adapter(0).restarts(), 0u);
}

TEST_F(AdapterRestartTest, ArgumentVectorNamesTheInstanceForTheHostsTool) {
  for (const bool win64 : {true, false}) {
    SCOPED_TRACE(win64 ? "64-bit" : "32-bit");
    MakeStation(win64);
    // Both passes share the recording directory, so devcon64 is still there in the second one. Its
    // script writes to st0.args, so starting the wrong tool would leave st1.args missing.
    const std::string record = dir_ + ".args";
    ScopedEnv path("PATH", PathWith(RecordingTool(win64 ? "devcon64" : "devcon32", record)));
    Adapter adapter = Opened(0);
    TestContext context;
    EXPECT_EQ(ResetKvnAdapter(context.get(), &adapter), 0u);
    EXPECT_EQ(ReadWholeFile(record), "restart\n@USB\\VID_3A7E&PID_3360\\02CB5E000001\n");
  }
}

TEST_F(AdapterRestartTest, NoToolOrNoSingleAdapterIsAResetError) {
  MakeStation(true);
  const std::string record = (tmp_.Path() / "args.txt").string();
  struct Case {
    const char* name;
    bool toolOnPath;
    std::u16string id;  // empty: the record's own
  };
  const Case cases[] = {
      {"tool not found", false, u""},
      {"record without an instance ID", true, std::u16string(1, u'\0')},
      {"an ID the tool would read as a pattern", true, u"USB\\VID_3A7E&PID_3360\\*"},
  };
  for (const Case& c : cases) {
    const std::string bin =
        c.toolOnPath ? RecordingTool("devcon64", record) : (tmp_.Path() / "none").string();
    // PATH holds nothing but this directory, so a devcon64 installed elsewhere on the machine
    // cannot be found.
    ScopedEnv path("PATH", bin);
    Adapter adapter = Opened(0);
    // A string of one NUL is not empty: it is written and clears the field. With an empty one the
    // ID that OpenDevice supplied stays.
    if (!c.id.empty()) {
      SetInstanceId(adapter.Device, c.id);
    }
    TestContext context;
    StdoutCapture console;
    EXPECT_EQ(ResetKvnAdapter(context.get(), &adapter), kResetAdapterFailed) << c.name;
    EXPECT_EQ(console.Text(), "Reset adapter error!\n") << c.name;
    EXPECT_EQ(adapter.HandleOpen, 0u) << c.name << ": closed all the same";
    EXPECT_FALSE(std::filesystem::exists(record)) << c.name << ": the tool did not run";
    EXPECT_EQ(station_->restart_count(0), 0u) << c.name;
  }
}

}  // namespace KV_UNITY_ID
