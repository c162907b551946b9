#include "patch/autoload/cfg_write_back.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "patch/autoload/cfg_lock.h"
#include "patch/base/result_codes.h"
#include "tests/support/cfg_test_support.h"

namespace KV_UNITY_ID {

const std::string kVersion = "VERSION_INFO = 1.019\n";

class WriteBackTest : public CfgReaderTest {
 protected:
  // Reads `text` as the CFG file of a /w on a chip with serial numbers, then writes back.
  uint32_t ProgramAndWriteBack(const std::string& text) {
    UseChip(k3330vB);
    if (uint32_t result = Read(text); result != 0) {
      return result;
    }
    StdoutCapture capture;
    return WriteBackCfgFiles(&Context(), Cfg());
  }
  std::string CfgText() { return ReadWholeFile(cfgPath_); }
};

TEST_F(WriteBackTest, NextNodeIdWithTheOldFileAsBackup) {
  const std::string original =
      "; station 4\r\nNODEID = 02 C5 A1 68 00 FF\r\nSN = 12 34 5F\r\n" + kVersion;
  ASSERT_EQ(ProgramAndWriteBack(original), 0u) << Console();
  EXPECT_EQ(CfgText(), "; station 4\r\nNODEID = 02 C5 A1 68 01 00\r\nSN = 12 34 5F\r\n" + kVersion);
  EXPECT_EQ(ReadWholeFile(bakPath_), original);
  // The locks of the run are gone: another run can allocate at once.
  EXPECT_EQ(Context().CfgLockHandles[0], 0);
}

TEST_F(WriteBackTest, SerialNumberMovesOnWithCfgsnchg) {
  Context().Flags.CfgSerialIncrease = 1;
  ASSERT_EQ(ProgramAndWriteBack("NODEID = 02 C5 A1 68 00 01\nSN = 12 34 5F\n" + kVersion), 0u);
  EXPECT_EQ(CfgText(), "NODEID = 02 C5 A1 68 00 02\nSN = 12 34 60\n" + kVersion);
}

// Whatever form the reader took the node ID from, that line moves on and nothing else in the
// file changes.
TEST_F(WriteBackTest, EveryLineTheReaderTakesMovesOn) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"ByteOrderMark", bom + "NODEID = 02 C5 A1 68 00 01\r\n" + kVersion,
       bom + "NODEID = 02 C5 A1 68 00 02\r\n" + kVersion},
      {"IndentedNodeId", " NODEID = 02 C5 A1 68 00 01\n" + kVersion,
       " NODEID = 02 C5 A1 68 00 02\n" + kVersion},
      {"LowerCaseNodeId", "nodeid = 02 C5 A1 68 00 01\n" + kVersion,
       "nodeid = 02 C5 A1 68 00 02\n" + kVersion},
      {"TabBeforeEquals", "NODEID\t= 02 C5 A1 68 00 01\n" + kVersion,
       "NODEID\t= 02 C5 A1 68 00 02\n" + kVersion},
      {"LongerKeyword", "NODEIDX = 02 C5 A1 68 00 01\n" + kVersion,
       "NODEIDX = 02 C5 A1 68 00 02\n" + kVersion},
      // The reader takes the last of two lines; the first stays.
      {"SecondOfTwo", "NODEID = 02 C5 A1 68 00 09\nNODEID = 02 C5 A1 68 00 01\n" + kVersion,
       "NODEID = 02 C5 A1 68 00 09\nNODEID = 02 C5 A1 68 00 02\n" + kVersion},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ProgramAndWriteBack(c.before), 0u) << c.name << Console();
    EXPECT_EQ(CfgText(), c.after) << c.name;
  }
}

// A serial number the chip already holds is kept, not taken from the file: with /cfgsnchg
// its line stays as it was, while the node ID, which the file handed out, moves on.
TEST_F(WriteBackTest, SerialNumberKeptFromTheChipLeavesItsLine) {
  Context().Flags.CfgSerialIncrease = 1;
  UseChip(k3330vB);
  ConfigItem& chip = NicItem(ItemId::Sn);
  const std::array<uint8_t, 12> held{'0', 0, '0', 0, '0', 0, '0', 0, '7', 0, '7', 0};
  KeepItem(chip, held);
  dir_.Write("chip.cfg", "NODEID = 02 C5 A1 68 00 01\nSN = 12 34 5F\n" + kVersion);
  ASSERT_EQ(ReadAgain(), 0u) << Console();
  StdoutCapture capture;
  ASSERT_EQ(WriteBackCfgFiles(&Context(), Cfg()), 0u);
  EXPECT_EQ(CfgText(), "NODEID = 02 C5 A1 68 00 02\nSN = 12 34 5F\n" + kVersion);
}

// A line that is no longer the one the value came from is not rewritten blindly: the
// write-back fails and leaves the file as it is.
TEST_F(WriteBackTest, LineGoneBeforeTheWriteBackFails) {
  UseChip(k3330vB);
  dir_.Write("chip.cfg", "NODEID = 02 C5 A1 68 00 01\n" + kVersion);
  ASSERT_EQ(ReadAgain(), 0u) << Console();
  const std::string edited = "VID = 3A 7E\nNODEID = 02 C5 A1 68 00 01\n" + kVersion;
  dir_.Write("chip.cfg", edited);
  StdoutCapture capture;
  EXPECT_EQ(WriteBackCfgFiles(&Context(), Cfg()), uint32_t{E_PG_CHECK_CFG_FILE});
  EXPECT_NE(capture.Text().find("hit_num = NODEID"), std::string::npos) << capture.Text();
  EXPECT_EQ(CfgText(), edited);
}

// A CFG that is a link to a file shared by stations: the shared file moves on and is locked
// where it lives; the link stays a link.
TEST_F(WriteBackTest, LinkedCfgUpdatesAndLocksTheSharedFile) {
  UseChip(k3330vB);
  const std::filesystem::path pool = dir_.Path() / "pool";
  std::filesystem::create_directories(pool);
  std::ofstream(pool / "shared.cfg", std::ios::binary) << "NODEID = 02 C5 A1 68 00 01\n" + kVersion;
  std::filesystem::create_symlink("pool/shared.cfg", cfgPath_);
  ASSERT_EQ(ReadAgain(), 0u) << Console();
  EXPECT_TRUE(std::filesystem::exists(pool / "shared.cfg.lock"));
  EXPECT_FALSE(std::filesystem::exists(cfgPath_ + ".lock"));
  StdoutCapture capture;
  ASSERT_EQ(WriteBackCfgFiles(&Context(), Cfg()), 0u);
  EXPECT_TRUE(std::filesystem::is_symlink(cfgPath_));
  EXPECT_EQ(ReadWholeFile((pool / "shared.cfg").string()),
            "NODEID = 02 C5 A1 68 00 02\n" + kVersion);
  EXPECT_EQ(ReadWholeFile(bakPath_), "NODEID = 02 C5 A1 68 00 01\n" + kVersion);
}

TEST_F(WriteBackTest, CfgnchgTouchesNothing) {
  Context().Flags.CfgUnchanged = 1;
  const std::string text = "NODEID = 02 C5 A1 68 00 01\n" + kVersion;
  ASSERT_EQ(ProgramAndWriteBack(text), 0u);
  EXPECT_EQ(CfgText(), text);
  EXPECT_FALSE(std::filesystem::exists(bakPath_));
}

TEST_F(WriteBackTest, MgmtmacAdvancesTheNodeIdFileOnly) {
  Context().Flags.MacFromNodeIdFile = 1;
  const std::string cfg = "NODEID = 02 C5 A1 68 00 01\n" + kVersion;
  WriteNodeIdFile("NODEID = 02 C5 A1 00 00 07\nENDID = 02 C5 A1 FF FF FF\n");
  ASSERT_EQ(ProgramAndWriteBack(cfg), 0u) << Console();
  EXPECT_EQ(CfgText(), cfg);
  EXPECT_EQ(ReadWholeFile(nodeIdPath_), "NODEID = 02 C5 A1 00 00 08\nENDID = 02 C5 A1 FF FF FF\n");
  EXPECT_EQ(ReadWholeFile(nodeIdBakPath_),
            "NODEID = 02 C5 A1 00 00 07\nENDID = 02 C5 A1 FF FF FF\n");
}

TEST_F(WriteBackTest, KeepsThePermissionsOfTheFile) {
  UseChip(k3330vB);
  dir_.Write("chip.cfg", "NODEID = 02 C5 A1 68 00 01\n" + kVersion);
  ASSERT_EQ(::chmod(cfgPath_.c_str(), 0640), 0);
  ASSERT_EQ(ReadAgain(), 0u) << Console();
  StdoutCapture capture;
  ASSERT_EQ(WriteBackCfgFiles(&Context(), Cfg()), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(cfgPath_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The last node ID below ENDID is handed out; after it the file holds one beyond ENDID, and
// the next run is refused before anything is programmed. A node ID whose successor would
// wrap round is refused too.
TEST_F(WriteBackTest, UsedUpPoolIsRefusedBeforeProgramming) {
  const std::string last = "NODEID = 02 C5 A1 68 00 05\nENDID = 02 C5 A1 68 00 05\n" + kVersion;
  ASSERT_EQ(ProgramAndWriteBack(last), 0u) << Console();
  EXPECT_EQ(ReadAgain(), uint32_t{E_PG_FORMAT_MISMATCH});
  EXPECT_NE(Console().find("ENDID's boundary"), std::string::npos);

  EXPECT_EQ(ProgramAndWriteBack("NODEID = 02 C5 A1 FE FF FF\n" + kVersion),
            uint32_t{E_PG_FORMAT_MISMATCH});
  EXPECT_NE(Console().find("No NODEID left"), std::string::npos);
  EXPECT_EQ(Context().CfgLockHandles[0], 0);  // a refused read holds nothing
}

// Several processes allocate from one CFG file at once, each holding the lock from its read
// to its write-back: every one gets its own node ID, in order, and the file ends holding the
// next free one.
TEST_F(WriteBackTest, ProcessesAllocatingAtOnceGetDistinctNodeIds) {
  constexpr int kProcesses = 6;
  dir_.Write("chip.cfg", "NODEID = 02 C5 A1 68 00 FE\n" + kVersion);
  UseChip(k3330vB);
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<int> results;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      char go = 0;
      // All children start together when the parent closes the pipe.
      (void)!::read(start[0], &go, 1);
      ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
      InitItemTable(Cfg());
      uint8_t got[6] = {};
      if (SetEepromTableFromCfg(&Context(), adapter_) == 0) {
        std::copy_n(FindItem(Cfg(), ItemId::NodeId)->Data.begin(), 6, got);
        ::usleep(20000);  // programming: widens the window a missing lock would leave open
        if (WriteBackCfgFiles(&Context(), Cfg()) != 0) {
          got[0] = 0xEE;
        }
      }
      (void)!::write(result[1], got, sizeof got);
      ::_exit(0);
    }
    ::close(result[1]);
    results.push_back(result[0]);
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  std::set<uint16_t> lastBytes;
  for (int i = 0; i < kProcesses; ++i) {
    uint8_t got[6] = {};
    EXPECT_EQ(::read(results[i], got, sizeof got), 6);
    ::close(results[i]);
    int status = 0;
    ::waitpid(children[i], &status, 0);
    EXPECT_EQ(got[0], 0x02) << "child " << i << " failed";
    lastBytes.insert(static_cast<uint16_t>(got[4] << 8 | got[5]));
  }
  // 00 FE, 00 FF, 01 00, ... : consecutive, none twice.
  const std::set<uint16_t> expected{0x00FE, 0x00FF, 0x0100, 0x0101, 0x0102, 0x0103};
  EXPECT_EQ(lastBytes, expected);
  EXPECT_EQ(ReadWholeFile(cfgPath_), "NODEID = 02 C5 A1 68 01 04\n" + kVersion);
}

void KillNow() {
  std::raise(SIGKILL);
}

// A process killed between writing the new file and renaming it leaves the old file whole;
// killed right after the rename, the new one.
TEST_F(WriteBackTest, KilledWriterLeavesTheOldOrTheNewFile) {
  const std::string before = "NODEID = 02 C5 A1 68 00 01\n" + kVersion;
  const std::string after = "NODEID = 02 C5 A1 68 00 02\n" + kVersion;
  struct Case {
    const char* name;
    RewriteHooks hooks;
    const std::string& expected;
  };
  const Case cases[] = {
      {"BeforeRename", {KillNow, nullptr}, before},
      {"AfterRename", {nullptr, KillNow}, after},
  };
  for (const Case& c : cases) {
    dir_.Write("chip.cfg", before);
    UseChip(k3330vB);
    ASSERT_EQ(ReadAgain(), 0u) << Console();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
      WriteBackCfgFiles(&Context(), Cfg(), &c.hooks);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(ReadWholeFile(cfgPath_), c.expected) << c.name;
    ReleaseCfgLocks(&Context());
  }
}

}  // namespace KV_UNITY_ID
