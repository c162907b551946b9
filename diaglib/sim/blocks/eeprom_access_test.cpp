// The EEPROM controller at the register level, through the library's C interface, with the
// command sequences the tool uses written out here from the tool's side.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "diaglib/sim/blocks/eeprom_controller.h"
#include "diaglib/sim/blocks/eeprom_registers.h"
#include "diaglib/sim/device/transfer_stats.h"
#include "diaglib/sim/station/adapter_text.h"
#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/station/station_files.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TempDir;
using testing::TestStation;
using testing::WriteLe;

// Bounds each polling loop, so a command that never finishes fails a test instead of hanging it.
// It has to stay above the number of status reads a normal write cycle takes.
constexpr int kPollBound = 10000;
// What a read gives when the part does not answer. A blank word reads the same, so tests that must
// tell the two apart store another value first.
constexpr uint32_t kUnanswered = 0xFFFF;

// Polls the command register while `busy` is set; the number of reads, or -1 past the bound.
int PollWhile(KvlDeviceEntry& d, uint32_t busy) {
  // Counting starts at 1, so a result of 1 means the first read already found the bit clear. Each
  // read also takes simulated time, which is what lets a write cycle end.
  for (int reads = 1; reads <= kPollBound; ++reads) {
    if ((ReadLe(d, KVL_SPACE_PLA, kEepromCommand, 4) & busy) == 0) {
      return reads;
    }
  }
  return -1;
}

// The index goes in bits 16 to 23 and the data comes back in the low 16 bits. The data is valid
// only once the read bit has cleared, hence the poll before the last read.
uint32_t ReadWord(KvlDeviceEntry& d, uint32_t index) {
  EXPECT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromReadBit | (index << 16)));
  EXPECT_GT(PollWhile(d, kEepromReadBit), 0);
  return ReadLe(d, KVL_SPACE_PLA, kEepromCommand, 4) & 0xFFFF;
}

// Returns the poll count, so callers check for a value above 0; -1 means that the write bit never
// cleared.
int WriteWord(KvlDeviceEntry& d, uint32_t index, uint16_t value) {
  EXPECT_TRUE(
      WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromWriteBit | (index << 16) | value));
  return PollWhile(d, kEepromWriteBit);
}

void EnableAccess(KvlDeviceEntry& d) {
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromAccessEnable, 1, 0x01));
}

FaultDesc Fault(const char* spec) {
  FaultDesc fault;
  std::string error;
  EXPECT_TRUE(ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
  return fault;
}

// Copies the bytes inside the callback, so the result does not depend on the medium's span
// afterwards.
std::vector<uint8_t> Image(TestStation& st) {
  return st.adapter(0).WithMedia([](AdapterMedia& m) {
    std::span<uint8_t> bytes = m[Medium::kEeprom].bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  });
}

// Every part answers each of the 256 word indexes with the word the index wraps to, and keeps
// word w in bytes 2w (low) and 2w + 1 of its image.
TEST(EepromController, EachPartWrapsTheWordIndexAtItsSize) {
  struct Case {
    const char* part;
    uint32_t words;
  };
  for (const Case& c : {Case{"93c46", 64}, Case{"93c56", 128}, Case{"93c66", 256},
                        Case{"twsi128", 64}, Case{"twsi256", 128}, Case{"twsi512", 256}}) {
    TestStation st({std::string("chip=KVL3330vA,eeprom=") + c.part});
    KvlDeviceEntry d = OpenDevice(0);
    EnableAccess(d);
    // All 256 indexes are written, so on a smaller part later writes replace earlier ones in the
    // same word.
    for (uint32_t i = 0; i < 256; ++i) {
      ASSERT_GT(WriteWord(d, i, static_cast<uint16_t>(0xA500 + i)), 0) << c.part;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      // The last write that reached the word: the highest index that wraps to it.
      const uint32_t last = (i % c.words) + 256 - c.words;
      // For index 5 on a 64-word part, last is 5 + 256 - 64 = 197, so the word reads 0xA5C5.
      EXPECT_EQ(ReadWord(d, i), 0xA500 + last) << c.part << " index " << i;
    }
    const std::vector<uint8_t> image = Image(st);
    ASSERT_EQ(image.size(), 2 * c.words) << c.part;
    // Bytes 2 and 3 are word 1. On a 64-word part the last index to reach it is 193, so the low
    // byte is 0xC1; on a 256-word part it is 0x01.
    EXPECT_EQ(image[2], 0x00 + 256 - c.words + 1) << c.part;
    EXPECT_EQ(image[3], 0xA5) << c.part;
  }
}

// The gate of each family: the controller reaches the part only when it is open.
TEST(EepromController, NothingReachesThePartWhileTheGateIsClosed) {
  using Setup = std::function<void(KvlDeviceEntry&)>;
  const Setup nothing = [](KvlDeviceEntry&) {};
  const Setup enable = [](KvlDeviceEntry& d) { EnableAccess(d); };
  // Opens both gates of the 3360. The mask 0xFE3F clears bits 6 to 8, the interface field, before
  // the new choice goes in, and keeps the other bits of the word.
  const auto select = [](uint16_t bits) {
    return [bits](KvlDeviceEntry& d) {
      EnableAccess(d);
      const uint32_t v = ReadLe(d, KVL_SPACE_PLA, kEepromInterfaceSelect, 2);
      ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromInterfaceSelect, 2, (v & 0xFE3F) | bits));
    };
  };
  // Copies each source word into its live PADMUX word. Only the source of the B word varies,
  // because that is the one the IC code and a breakpoint change.
  const auto padmux = [](uint32_t first_source) {
    return [first_source](KvlDeviceEntry& d) {
      for (auto [to, from] : {std::pair{kPadmuxB, first_source},
                              {kPadmuxC, kPadmuxSourceC},
                              {kPadmuxA, kPadmuxSourceA}}) {
        ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, static_cast<uint16_t>(to), 2,
                            ReadLe(d, KVL_SPACE_PLA, static_cast<uint16_t>(from), 2)));
      }
    };
  };
  // Any nonzero breakpoint word makes IC 3 expect the usual source again, so the copy that fails
  // without a breakpoint works here.
  const Setup breakpoint_then_padmux = [padmux](KvlDeviceEntry& d) {
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xFC30, 2, 0x1234));
    padmux(kPadmuxSourceB)(d);
  };
  struct Case {
    const char* name;
    const char* spec;
    Setup setup;
    bool reaches;
  };
  const std::vector<Case> cases = {
      {"3330 without access enable", "chip=KVL3330vA,eeprom=93c56", nothing, false},
      {"3330 with access enable", "chip=KVL3330vA,eeprom=93c56", enable, true},
      {"3360 enabled, no interface", "chip=KVL3360,eeprom=93c66", enable, false},
      {"3360 93Cxx selected", "chip=KVL3360,eeprom=93c66", select(kEepromInterfaceMicrowire), true},
      {"3360 two-wire selected for a 93Cxx", "chip=KVL3360,eeprom=93c66",
       select(kEepromInterfaceTwoWire), false},
      {"3360 two-wire selected", "chip=KVL3360,eeprom=twsi256", select(kEepromInterfaceTwoWire),
       true},
      {"3360 selected but not enabled", "chip=KVL3360,eeprom=twsi256",
       [](KvlDeviceEntry& d) {
         ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromInterfaceSelect, 2, kEepromInterfaceTwoWire));
       },
       false},
      {"3320 PADMUX at power-on", "chip=KVL3320B,eeprom=93c46", nothing, false},
      {"3320 PADMUX set", "chip=KVL3320B,eeprom=93c46", padmux(kPadmuxSourceB), true},
      {"3320 IC 3 PADMUX from the usual source", "chip=KVL3320B,ic=3,eeprom=93c46",
       padmux(kPadmuxSourceB), false},
      {"3320 IC 3 PADMUX from the other source", "chip=KVL3320B,ic=3,eeprom=93c46",
       padmux(kPadmuxSourceAlt), true},
      {"3320 IC 3 with a breakpoint", "chip=KVL3320B,ic=3,eeprom=93c46", breakpoint_then_padmux,
       true},
      {"3330 enabled without a part", "chip=KVL3330vA,eeprom=none", enable, false},
  };
  for (const Case& c : cases) {
    TestStation st({c.spec});
    KvlDeviceEntry d = OpenDevice(0);
    // Puts 0x1234 into word 5, bytes 10 and 11, behind the controller's back. Reading it through
    // the registers then proves that the gate is open. The valid() check skips the case without a
    // part.
    st.adapter(0).WithMedia([](AdapterMedia& m) {
      if (m[Medium::kEeprom].valid()) {
        std::span<uint8_t> bytes = m[Medium::kEeprom].bytes();
        bytes[10] = 0x34;
        bytes[11] = 0x12;
      }
      return 0;
    });
    c.setup(d);
    EXPECT_EQ(ReadWord(d, 5), c.reaches ? 0x1234u : kUnanswered) << c.name;
    // The busy time of a write runs on the clock whether or not the part is reached, so a tool
    // cannot tell a lost write from the busy bit.
    EXPECT_GT(WriteWord(d, 6, 0x5678), 0) << c.name << ": a write completes either way";
    EXPECT_EQ(ReadWord(d, 6), c.reaches ? 0x5678u : kUnanswered) << c.name;
    if (!c.reaches && st.adapter(0).desc().eeprom != "none") {
      // Byte 12 is the low byte of word 6. It still being 0xFF shows that the part was not
      // touched, which the register reads alone would not prove.
      EXPECT_EQ(Image(st)[12], 0xFF) << c.name << ": the write was lost";
    }
  }
}

TEST(EepromController, CommandsStayBusyForTheirModelledTime) {
  TestStation st({"chip=KVL3330vA,eeprom=93c66"});
  KvlDeviceEntry d = OpenDevice(0);
  EnableAccess(d);
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromWriteBit | (3u << 16) | 0xBEEF));
  // The write cycle ends with the first status read that ends past it.
  constexpr uint64_t kPollNs = kTransferRoundTripNs + 4 * kTransferByteNs;
  // Rounds up to whole polls: a cycle of 10 with polls of 4 would take (10 + 3) / 4 = 3 reads.
  EXPECT_EQ(PollWhile(d, kEepromWriteBit),
            static_cast<int>((kEepromWriteCycleNs + kPollNs - 1) / kPollNs));
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromReadBit | (3u << 16)));
  // A read command stays busy for a number of status reads, not for a time. The first one still
  // shows the request and the index with the data bits at zero, and the next one has the word.
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kEepromCommand, 4), kEepromReadBit | (3u << 16))
      << "the data is not there while the read is busy";
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kEepromCommand, 4), (3u << 16) | 0xBEEF);
}

// A tool that does not wait for the busy bit loses its next command.
TEST(EepromController, CommandWrittenWhileBusyIsIgnored) {
  TestStation st({"chip=KVL3330vA,eeprom=93c66"});
  KvlDeviceEntry d = OpenDevice(0);
  EnableAccess(d);
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromWriteBit | (1u << 16) | 0x1111));
  // Sent without a poll in between, while the write to word 1 is still in its cycle. The
  // controller drops it and counts it in ignored().
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromWriteBit | (2u << 16) | 0x2222));
  EXPECT_GT(PollWhile(d, kEepromWriteBit), 0);
  EXPECT_EQ(ReadWord(d, 1), 0x1111u);
  EXPECT_EQ(ReadWord(d, 2), 0xFFFFu) << "the second write never happened";
  const uint32_t ignored =
      st.adapter(0).WithChip([](Chip& chip) { return chip.Find<EepromController>()->ignored(); });
  EXPECT_EQ(ignored, 1u);
}

TEST(EepromController, FaultsSpoilWritesOrKeepTheBusyBit) {
  struct Case {
    const char* fault;
    uint16_t word;
    std::vector<uint32_t> read_backs;  // after each of four writes of 0x8129 over 0xFFFF
  };
  // The wrong-word faults change bits of the stored value: 0x8129 becomes 0x8128 by default and
  // 0x0129 with bits=8000. A lost write leaves the old 0xFFFF. Once count runs out, writes store
  // the true value, and a fault on word 5 leaves word 0 alone.
  const std::vector<Case> cases = {
      {"eeprom-wrong,word=0,count=3", 0, {0x8128, 0x8128, 0x8128, 0x8129}},
      {"eeprom-wrong,word=0-4,count=1,bits=8000", 4, {0x0129, 0x8129, 0x8129, 0x8129}},
      {"eeprom-wrong,word=5,count=3", 0, {0x8129, 0x8129, 0x8129, 0x8129}},
      {"eeprom-lost,word=7", 7, {0xFFFF, 0x8129, 0x8129, 0x8129}},
      {"eeprom-lost,word=7,count=ever", 7, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"eeprom-busy,cmd=read", 0, {0x8129, 0x8129, 0x8129, 0x8129}},
  };
  for (const Case& c : cases) {
    TestStation st({"chip=KVL3330vA,eeprom=93c56"});
    // The fault is in place before the first command, so its count starts with the first of the
    // four writes.
    st.adapter(0).AddFault(Fault(c.fault));
    KvlDeviceEntry d = OpenDevice(0);
    EnableAccess(d);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 4; ++i) {
      EXPECT_GT(WriteWord(d, c.word, 0x8129), 0) << c.fault;
      // A read that never finishes gives no word to compare, so the poll result of -1 is the check
      // for this case and one pass is enough.
      if (std::string(c.fault).starts_with("eeprom-busy")) {
        ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromReadBit | (c.word << 16)));
        EXPECT_EQ(PollWhile(d, kEepromReadBit), -1) << "the read never finishes";
        seen = c.read_backs;
        break;
      }
      seen.push_back(ReadWord(d, c.word));
    }
    EXPECT_EQ(seen, c.read_backs) << c.fault;
  }
}

TEST(EepromController, WriteThatStaysBusyNeverFinishes) {
  TestStation st({"chip=KVL3330vA,eeprom=93c56"});
  st.adapter(0).AddFault(Fault("eeprom-busy,cmd=write"));
  KvlDeviceEntry d = OpenDevice(0);
  EnableAccess(d);
  // The fault names one direction, and the controller compares it with the request bit of the
  // pending command, so a read still completes.
  EXPECT_EQ(ReadWord(d, 0), 0xFFFFu) << "reads still work";
  EXPECT_EQ(WriteWord(d, 0, 0x1234), -1);
}

// The image is the part itself: a word write reaches eeprom.bin at once, the next process
// reads it, and a restart replays the stored records into the live registers.
TEST(EepromController, WordsReachTheFileAndTheAutoloadAtRestart) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  StationSetup setup;
  AdapterSetup a;
  std::string error;
  ASSERT_TRUE(ParseAdapterSpec("chip=KVL3330vA,eeprom=93c56", 0, &a, &error)) << error;
  setup.station.adapters.push_back(a.desc);
  ASSERT_TRUE(CreateStation(dir, setup, &error)) << error;
  std::shared_ptr<Station> station = Station::Open(dir, &error);
  ASSERT_NE(station, nullptr) << error;
  UseStation(station);
  KvlDeviceEntry d = OpenDevice(0);
  EnableAccess(d);
  // Identification code, node ID 02:4B:00:00:00:07, PLA 0xE818 = 5A, then the end.
  const std::vector<uint16_t> words = {0x8129, 0x4B02, 0x0000, 0x0700, 0xE820, 0x5A18, 0xFFFF};
  for (size_t w = 0; w < words.size(); ++w) {
    ASSERT_GT(WriteWord(d, static_cast<uint32_t>(w), words[w]), 0);
  }
  // The file is read while the station is still open, so the words must have been written through
  // without waiting for a close.
  std::ifstream file(dir + "/adapters/0/eeprom.bin", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(bytes.size(), 256u);
  // Words are stored low byte first: 0x8129 gives 29 81 and 0x4B02 gives 02 4B.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<uint8_t>{0x29, 0x81, 0x02, 0x4B}));

  // A second station on the same directory takes the part of the next process: it has only the
  // files to start from.
  std::shared_ptr<Station> other = Station::Open(dir, &error);
  ASSERT_NE(other, nullptr) << error;
  UseStation(other);
  KvlDeviceEntry again = OpenDevice(0);
  // The first four bytes of the node ID, 02 4B 00 00, read as one little-endian value.
  EXPECT_EQ(ReadLe(again, KVL_SPACE_PLA, 0xC000, 4), 0x00004B02u) << "autoloaded at power-on";
  EXPECT_EQ(ReadLe(again, KVL_SPACE_PLA, 0xE818, 1), 0x5Au);
  // Clears the live register first, so that 0x5A after the restart can come only from the replay.
  ASSERT_TRUE(WriteLe(again, KVL_SPACE_PLA, 0xE818, 1, 0x00));
  other->adapter(0).Restart();
  KvlDeviceEntry restarted = OpenDevice(0);
  EXPECT_EQ(ReadLe(restarted, KVL_SPACE_PLA, 0xE818, 1), 0x5Au) << "replayed at the restart";
  // Lets go of the station set above, so that it does not stay in use after this test.
  UseStation(nullptr);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
