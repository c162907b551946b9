// Where the library finds its station, and what it does when there is none or it is broken.
#include "diaglib/sim/api/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "diaglib/sim/station/station_files.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::TempDir;
namespace fs = std::filesystem;

// Points $KVL_SIM at `dir` for the test and makes the library load from disk again.
class StationEnvironment {
 public:
  // Copies the old value before setenv replaces it, since the pointer from getenv may not stay
  // valid after that.
  explicit StationEnvironment(const std::string& dir) {
    const char* old = std::getenv("KVL_SIM");
    had_old_ = old != nullptr;
    old_ = had_old_ ? old : "";
    ::setenv("KVL_SIM", dir.c_str(), 1);
    // Has to follow the setenv: dropping the current station makes the next library call read the
    // variable again.
    UseStation(nullptr);
  }
  ~StationEnvironment() {
    if (had_old_) {
      ::setenv("KVL_SIM", old_.c_str(), 1);
    } else {
      ::unsetenv("KVL_SIM");
    }
    // Drops the station the test loaded, so that the next test does not go on working with it.
    UseStation(nullptr);
  }

 private:
  // Tells a variable that was unset from one that was set to an empty text; old_ is empty in both
  // cases.
  bool had_old_;
  std::string old_;
};

TEST(Library, StationDirectoryIsKvlSimElseSim) {
  TempDir tmp;
  {
    StationEnvironment env(tmp / "x");
    EXPECT_EQ(StationDirectory(), tmp / "x");
  }
  {
    // A variable that is set but empty counts as not set, which the tests below use to get the
    // default folder.
    StationEnvironment env("");
    EXPECT_EQ(StationDirectory(), "sim");
  }
}

// Makes `dir` the current directory for the test.
class CurrentDirectory {
 public:
  // The old directory is saved in the initializer list, before the body changes it.
  explicit CurrentDirectory(const std::string& dir) : old_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~CurrentDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(Library, CreatesTheDefaultStationWhenThereIsNone) {
  TempDir tmp;
  const std::string dir = tmp / "sim";
  // Locals are destroyed in reverse order, so the process is back in its old directory before tmp
  // goes away. Declaring this ahead of tmp would turn that round.
  CurrentDirectory here(tmp.path());
  StationEnvironment env("");  // unset
  ::testing::internal::CaptureStderr();
  // Listing is the first use of the library here, and it is what creates the station.
  std::vector<KvlDeviceEntry> listed = testing::ListDevices();
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The message gives the folder as the relative "sim", just as StationDirectory returns it,
  // although the checks below use the full path.
  EXPECT_EQ(said, "kvldiag: no emulated station found; created the default one in sim\n");
  ASSERT_EQ(listed.size(), 1u);

  StationDesc desc;
  std::string error;
  ASSERT_TRUE(ReadStationDesc(dir, &desc, &error)) << error;
  const AdapterDesc& a = desc.adapters.at(0);
  EXPECT_EQ(a.product, 7);
  EXPECT_EQ(a.ic_code, 7);
  EXPECT_EQ(a.test_mark, TestMark::kTested);
  EXPECT_EQ(a.eeprom, "none");
  EXPECT_EQ(a.flash, "none");
  EXPECT_FALSE(fs::exists(dir + "/adapters/0/eeprom.bin"));
  // The main area is blank; only the production-test marker is in the internal area.
  std::string fuses;
  ASSERT_TRUE(ReadTextFile(dir + "/adapters/0/efuse.bin", &fuses, &error));
  ASSERT_EQ(fuses.size(), 256u);
  // In the 256-byte image, bytes 0 to 0xC7 (200 bytes) are all 0xFF; the first one that differs is
  // at 0xC8.
  EXPECT_EQ(fuses.find_first_not_of('\xFF'), 0xC8u);
  std::string host;
  ASSERT_TRUE(ReadTextFile(dir + "/host.json", &host, &error));
  HostProfile profile;
  ASSERT_TRUE(HostProfileFromText(host, &profile, &error));
  EXPECT_EQ(profile, HostProfile{}) << "Windows 10, 64-bit, AC power";
  std::string reg;
  ASSERT_TRUE(ReadTextFile(dir + "/registry.reg", &reg, &error));
  // The file itself holds a doubled backslash in the component ID, which takes four in the C++
  // literal. The two values must stand on consecutive lines ending in CR LF.
  EXPECT_NE(reg.find("\"ComponentId\"=\"usb\\\\vid_3a7e&pid_3330\"\r\n\"*SelectiveSuspend\"=\"0\""),
            std::string::npos)
      << reg;
  EXPECT_TRUE(fs::exists(dir + "/windows/INF/oem0.inf"));

  // The next process finds it and says nothing.
  UseStation(nullptr);
  ::testing::internal::CaptureStderr();
  // The station was dropped above, so this loads it from disk again as a new process would; the
  // folder now exists and nothing is created or reported.
  EXPECT_EQ(testing::ListDevices().size(), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// $KVL_SIM that names no station is a mistake to report, never a reason to make one up.
TEST(Library, NamedFolderWithoutAStationFailsTheListing) {
  struct Case {
    const char* name;
    bool folderExists;
  };
  // Both cases must give the same message, and the checks at the end make sure that the failed
  // lookup left the disk as it was: no station.json, and no folder where there was none.
  for (const Case& c : {Case{"missing folder", false}, Case{"empty folder", true}}) {
    TempDir tmp;
    const std::string dir = tmp / "st";
    if (c.folderExists) {
      fs::create_directories(dir);
    }
    StationEnvironment env(dir);
    // Table and count are valid, so the failure can only come from the station and not from the
    // null checks.
    std::vector<KvlDeviceEntry> table(KVL_MAX_DEVICES);
    uint32_t count = 77;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(API_GetIODeviceObject(table.data(), &count), 0u) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kvldiag: KVL_SIM names " + dir + ", which holds no emulated station\n")
        << c.name;
    EXPECT_FALSE(fs::exists(dir + "/station.json")) << c.name;
    EXPECT_EQ(fs::exists(dir), c.folderExists) << c.name;
  }
}

TEST(Library, BrokenStationFailsTheListingWithOneLine) {
  TempDir tmp;
  const std::string dir = tmp / "sim";
  std::string error;
  ASSERT_TRUE(CreateStation(dir, DefaultStationSetup(), &error)) << error;
  // Cuts the fuse image from 256 bytes to 100, so the station is found but cannot be opened.
  fs::resize_file(dir + "/adapters/0/efuse.bin", 100);
  StationEnvironment env(dir);
  std::vector<KvlDeviceEntry> table(KVL_MAX_DEVICES);
  uint32_t count = 77;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(API_GetIODeviceObject(table.data(), &count), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kvldiag: " + dir +
                "/adapters/0/efuse.bin: the image holds 100 bytes, the chip "
                "needs 256\n");
  // A failed load is not remembered, so this call tries the disk again and fails in the same way.
  // The path in table[0] is empty but plays no part, as there is no station to search.
  EXPECT_EQ(API_Open(table[0].DevicePath), KVL_INVALID_HANDLE);
}

TEST(Library, TheSharedLibraryExportsExactlyTheOperations) {
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
  // not at some later call. RTLD_LOCAL keeps its symbols from being used to resolve those of
  // libraries loaded afterwards.
  void* library = ::dlopen(KVLDIAG_SHARED_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  for (const char* name :
       {"API_GetIODeviceObject", "API_Open", "API_GetAdapterInfo", "API_EnableKVNDiag",
        "API_DisableKVNDiag", "API_Close", "API_ReadbcdDevice", "API_ReadDriverVer",
        "API_DirectReadRegister", "API_DirectWriteRegister", "API_IsLink", "API_Usb_EnterPGMode",
        "API_Usb_LeavePGMode", "API_PHYAccessStart", "API_PHYAccessEnd", "API_UsbExtDbgFlag"}) {
    EXPECT_NE(::dlsym(library, name), nullptr) << name;
  }
  // This is the mangled C++ name of kvsim::CurrentStation(), which the operations call inside the
  // library but which must not be found from outside.
  EXPECT_EQ(::dlsym(library, "_ZN5kvsim14CurrentStationEv"), nullptr) << "internals stay hidden";
  ::dlclose(library);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
