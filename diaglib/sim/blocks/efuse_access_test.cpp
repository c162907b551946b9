// eFuse access at the register level, through the library's C interface, with the command
// sequences and the decoding the tool uses (written out here from the tool's side, not taken
// from the emulator).
#include <gtest/gtest.h>

#include <array>

#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TestStation;
using testing::WriteLe;

constexpr uint16_t kCommandData = 0xDD00;
constexpr uint16_t kDwordCommand = 0xDD04;
constexpr uint16_t kProgramEnable = 0xE85B;
constexpr int kPollBound = 10000;

// The tool's decode of a completed byte-access read of byte address r.
uint8_t DecodeByte(uint32_t v, unsigned r) {
  unsigned d = (v >> 16) & 0x0F;
  if (v & (1u << 20)) {
    d = 16 - d;
  }
  const uint32_t x = ((v >> 7) & 0x10000) | (v & 0xFFFF);
  const uint32_t word = ((x >> (d + 1)) << d) | (x & ((1u << d) - 1));
  return static_cast<uint8_t>(r & 1 ? word >> 8 : word);
}

// The tool's program command for word address a and the 16-bit pattern w.
uint32_t EncodeWord(unsigned a, uint16_t w) {
  unsigned c = a & 0x0F;
  if (a & 0x10) {
    c = 16 - c;
  }
  const uint32_t e = ((uint32_t{w} >> c) << (c + 1)) | (w & ((1u << c) - 1)) | (1u << c);
  return (((a & 0x7F) | 0x4000) << 16) | (e & 0xFFFF) | ((e & 0x10000) ? 0x800000 : 0);
}

// Polls a status register while `busy` is set; the number of reads, or -1 past the bound.
int PollWhile(KvlDeviceEntry& d, uint16_t address, uint16_t bytes, uint32_t busy) {
  for (int reads = 1; reads <= kPollBound; ++reads) {
    if ((ReadLe(d, KVL_SPACE_PLA, address, bytes) & busy) == 0) {
      return reads;
    }
  }
  return -1;
}

struct ByteRead {
  uint32_t value;
  int polls;
};

ByteRead ReadEfuseByteRegister(KvlDeviceEntry& d, unsigned r) {
  EXPECT_TRUE(WriteLe(d, KVL_SPACE_PLA, kCommandData, 4, 0x80000000u | ((r & 0xFE) << 15)));
  const int polls = PollWhile(d, kCommandData, 4, 0x80000000u);
  return {ReadLe(d, KVL_SPACE_PLA, kCommandData, 4), polls};
}

void FillPattern(EmulatedAdapter& adapter) {
  adapter.WithMedia([](AdapterMedia& media) {
    std::span<uint8_t> fuses = media[Medium::kEfuse].bytes();
    for (size_t i = 0; i < fuses.size(); ++i) {
      fuses[i] = static_cast<uint8_t>(i * 7 + 3);
    }
  });
}

uint8_t FuseByte(EmulatedAdapter& adapter, size_t at) {
  return adapter.WithMedia([at](AdapterMedia& m) { return m[Medium::kEfuse].bytes()[at]; });
}

uint32_t FuseDword(EmulatedAdapter& adapter, size_t index) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    v |= static_cast<uint32_t>(FuseByte(adapter, 4 * index + i)) << (8 * i);
  }
  return v;
}

TEST(ByteEfuseRead, EveryByteDecodesToTheStoredByte) {
  TestStation st({"chip=KVL3330AM"});
  FillPattern(st.adapter(0));
  KvlDeviceEntry d = OpenDevice(0);
  for (unsigned r = 0; r < 256; ++r) {
    const ByteRead read = ReadEfuseByteRegister(d, r);
    ASSERT_GT(read.polls, 1) << "the read request shows busy before it completes, byte " << r;
    EXPECT_EQ(read.value & 0xC0000000u, 0u);
    EXPECT_EQ((read.value >> 16) & 0x7F, r >> 1) << "the word address comes back";
    EXPECT_EQ(DecodeByte(read.value, r), FuseByte(st.adapter(0), r)) << "byte " << r;
  }
}

// The marker bit sits where the word address puts it: in bit 23 for c = 16.
TEST(ByteEfuseRead, MarkerBitPositionFollowsWordAddress) {
  struct Case {
    unsigned word;
    unsigned marker;
  };
  const Case cases[] = {{0x00, 0}, {0x05, 5}, {0x0F, 15}, {0x10, 16}, {0x13, 13},
                        {0x1F, 1}, {0x20, 0}, {0x30, 16}, {0x5F, 1}};
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  for (const Case& c : cases) {
    const uint32_t v = ReadEfuseByteRegister(d, 2 * c.word).value;
    const uint32_t field = (v & 0xFFFF) | (((v >> 23) & 1) << 16);
    EXPECT_EQ(field, 0x1FFFFu) << "a blank word reads all ones, marker included";
    EXPECT_EQ((field >> c.marker) & 1, 1u) << "word " << c.word;
  }
}

TEST(ByteEfuseRead, ForeignFormatClearsMarkerButNotData) {
  TestStation st({"chip=KVL3330vA,tested=foreign"});
  KvlDeviceEntry d = OpenDevice(0);
  for (unsigned word : {0x00u, 0x10u, 0x13u, 0x7Fu}) {
    const uint32_t v = ReadEfuseByteRegister(d, 2 * word).value;
    const unsigned c = (word & 0x10) ? 16 - (word & 0xF) : word & 0xF;
    const uint32_t field = (v & 0xFFFF) | (((v >> 23) & 1) << 16);
    EXPECT_EQ((field >> c) & 1, 0u) << "word " << word;
    EXPECT_EQ(DecodeByte(v, 2 * word), 0xFF);
    EXPECT_EQ(DecodeByte(v, 2 * word + 1), 0xFF);
  }
}

// Burns word `word` with the tool's command; the poll count of bit 30.
int ProgramWord(KvlDeviceEntry& d, unsigned word, uint16_t pattern) {
  EXPECT_TRUE(WriteLe(d, KVL_SPACE_PLA, kCommandData, 4, EncodeWord(word, pattern)));
  return PollWhile(d, kCommandData, 4, 0x40000000u);
}

TEST(ByteEfuseProgram, BurnsOnlyWhileEnabledAndOnlyOneToZero) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  EmulatedAdapter& a = st.adapter(0);
  // Not enabled: the request completes, nothing burns.
  EXPECT_GT(ProgramWord(d, 0x10, 0x00FF), 1);
  EXPECT_EQ(FuseByte(a, 0x20), 0xFF);
  // All three enable bits set (read, OR 0xC4, write back, as the tool does).
  const uint32_t enable = ReadLe(d, KVL_SPACE_PLA, kProgramEnable, 1);
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kProgramEnable, 1, enable | 0xC4));
  EXPECT_GT(ProgramWord(d, 0x10, 0xA5FF), 1);  // low byte kept, high byte 0xA5
  EXPECT_EQ(FuseByte(a, 0x20), 0xFF);
  EXPECT_EQ(FuseByte(a, 0x21), 0xA5);
  // A second burn can clear more bits but never set one again.
  ProgramWord(d, 0x10, 0x5AFF);
  EXPECT_EQ(FuseByte(a, 0x21), 0x00);
  ProgramWord(d, 0x10, 0xFFFF);
  EXPECT_EQ(FuseByte(a, 0x21), 0x00);
  EXPECT_EQ(DecodeByte(ReadEfuseByteRegister(d, 0x21).value, 0x21), 0x00);
  // Only one enable bit is not enough.
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kProgramEnable, 1, 0x04));
  ProgramWord(d, 0x11, 0x0000);
  EXPECT_EQ(FuseByte(a, 0x22), 0xFF);
}

// DWORD access: block 0 holds the content, block 1 (bytes 1024-2047) cancels DWORDs.
class DwordEfuse : public ::testing::Test {
 protected:
  void SetUp() override {
    st_ = std::make_unique<TestStation>(std::initializer_list<std::string>{"chip=KVL3360"});
    FillPattern(st_->adapter(0));
    st_->adapter(0).WithMedia([](AdapterMedia& media) {
      std::span<uint8_t> fuses = media[Medium::kEfuse].bytes();
      std::fill(fuses.begin() + 1024, fuses.end(), 0xFF);
      std::fill_n(fuses.begin() + 1024 + 4 * 5, 4, 0x00);  // DWORD 5 cancelled
      fuses[1024 + 4 * 9] = 0x0F;                          // DWORD 9 partly
    });
    d_ = OpenDevice(0);
  }

  struct Result {
    uint32_t data;
    uint32_t bank0;
    uint32_t bank1;
    int polls;
  };

  Result Read(unsigned index) {
    EXPECT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kDwordCommand, 2, 0x8000 | index));
    const int polls = PollWhile(d_, kDwordCommand, 2, 0x8000);
    return {ReadLe(d_, KVL_SPACE_PLA, 0xDD00, 4), ReadLe(d_, KVL_SPACE_PLA, 0xDD12, 4),
            ReadLe(d_, KVL_SPACE_PLA, 0xDD16, 4), polls};
  }

  std::unique_ptr<TestStation> st_;
  KvlDeviceEntry d_{};
};

TEST_F(DwordEfuse, EveryDwordOfBothBlocksReadsBackWithBanks) {
  EmulatedAdapter& a = st_->adapter(0);
  for (unsigned i = 0; i < 512; ++i) {
    const Result r = Read(i);
    ASSERT_GT(r.polls, 1) << "the read request shows busy before it completes";
    if (i < 256) {
      EXPECT_EQ(r.data, FuseDword(a, i) & FuseDword(a, i + 256)) << "DWORD " << i;
      EXPECT_EQ(r.bank0, FuseDword(a, i)) << "DWORD " << i;
      EXPECT_EQ(r.bank1, FuseDword(a, i + 256)) << "DWORD " << i;
    } else {
      EXPECT_EQ(r.data, FuseDword(a, i)) << "block 1 reads raw, DWORD " << i;
    }
  }
}

TEST_F(DwordEfuse, CancelledDwordsReadAsFillers) {
  EXPECT_EQ(Read(5).data, 0u);
  EXPECT_EQ(Read(5).bank0, FuseDword(st_->adapter(0), 5));
  EXPECT_EQ(Read(9).data, FuseDword(st_->adapter(0), 9) & 0xFFFFFF0Fu);
}

TEST_F(DwordEfuse, ProgramBurnsTheDataRegisterWhenEnabled) {
  EmulatedAdapter& a = st_->adapter(0);
  const uint32_t before = FuseDword(a, 300);
  auto program = [this](unsigned index, uint32_t value) {
    EXPECT_TRUE(WriteLe(d_, KVL_SPACE_PLA, 0xDD00, 4, value));
    EXPECT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kDwordCommand, 2, 0x4000 | index));
    return PollWhile(d_, kDwordCommand, 2, 0x4000);
  };
  EXPECT_GT(program(300, 0), 1);
  EXPECT_EQ(FuseDword(a, 300), before) << "without program enable nothing burns";
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kProgramEnable, 1, 0xC4));
  EXPECT_GT(program(300, 0x12345678), 1);
  EXPECT_EQ(FuseDword(a, 300), before & 0x12345678u);
  EXPECT_EQ(Read(300).data, before & 0x12345678u);
  // Cancelling a block-0 DWORD through block 1, as a failed record write is undone.
  program(256 + 7, 0);
  EXPECT_EQ(Read(7).data, 0u);
}

FaultDesc ParsedFault(const char* spec) {
  FaultDesc fault;
  std::string error;
  EXPECT_TRUE(ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
  return fault;
}

// A busy fault holds the busy bit of the commands it names; the others complete.
TEST(EfuseFaults, BusyBitOfTheNamedCommandsNeverClears) {
  struct Case {
    const char* chip;
    const char* fault;
    bool readBusy;
    bool programBusy;
  };
  const Case cases[] = {
      {"chip=KVL3330vA", "efuse-busy", true, true},
      {"chip=KVL3330vA", "efuse-busy,cmd=read", true, false},
      {"chip=KVL3330vA", "efuse-busy,cmd=program", false, true},
      {"chip=KVL3360", "efuse-busy,cmd=read", true, false},
      {"chip=KVL3360", "efuse-busy,cmd=program", false, true},
  };
  for (const Case& c : cases) {
    const bool dword = std::string(c.chip) == "chip=KVL3360";
    const uint16_t reg = dword ? kDwordCommand : kCommandData;
    const uint16_t width = dword ? 2 : 4;
    const uint32_t read = dword ? 0x8000u : 0x80000000u;
    // Program word 1 with nothing to burn, its marker (position 1) in place.
    const uint32_t program = dword ? 0x4000u : 0x4081FFFFu;
    const uint32_t busyBit = dword ? 0x4000u : 0x40000000u;
    // A fresh station per command: a command that never completes locks the register.
    for (const bool programming : {false, true}) {
      TestStation st({c.chip});
      KvlDeviceEntry d = OpenDevice(0);
      st.adapter(0).AddFault(ParsedFault(c.fault));
      if (dword) {
        ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kCommandData, 4, 0xFFFFFFFFu));
      }
      ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, reg, width, programming ? program : read));
      const bool stuck = PollWhile(d, reg, width, programming ? busyBit : read) < 0;
      EXPECT_EQ(stuck, programming ? c.programBusy : c.readBusy) << c.chip << " " << c.fault;
      st.adapter(0).ClearFaults();
      EXPECT_GT(PollWhile(d, reg, width, read | busyBit), 0) << "cleared with the fault";
    }
  }
}

TEST(EfuseFaults, UnburnableBitsStayOne) {
  TestStation st({"chip=KVL3330vA", "chip=KVL3360"});
  KvlDeviceEntry byte_chip = OpenDevice(0);
  KvlDeviceEntry dword_chip = OpenDevice(1);
  st.adapter(0).AddFault(ParsedFault("efuse-unburnable,pos=21,bits=81"));
  st.adapter(1).AddFault(ParsedFault("efuse-unburnable,pos=4B1-4B2,bits=F0"));
  ASSERT_TRUE(WriteLe(byte_chip, KVL_SPACE_PLA, kProgramEnable, 1, 0xC4));
  ASSERT_TRUE(WriteLe(dword_chip, KVL_SPACE_PLA, kProgramEnable, 1, 0xC4));
  ProgramWord(byte_chip, 0x10, 0x0000);
  EXPECT_EQ(FuseByte(st.adapter(0), 0x20), 0x00);
  EXPECT_EQ(FuseByte(st.adapter(0), 0x21), 0x81);
  ASSERT_TRUE(WriteLe(dword_chip, KVL_SPACE_PLA, 0xDD00, 4, 0));
  ASSERT_TRUE(WriteLe(dword_chip, KVL_SPACE_PLA, kDwordCommand, 2, 0x4000 | (0x4B0 / 4)));
  EXPECT_GT(PollWhile(dword_chip, kDwordCommand, 2, 0x4000), 0);
  EXPECT_EQ(FuseDword(st.adapter(1), 0x4B0 / 4), 0x00F0F000u);
}

TEST(EfuseWidth, ByteChipsHaveNoDwordCommandAndDwordChipsNoByteCommand) {
  TestStation st({"chip=KVL3330vA", "chip=KVL3360"});
  KvlDeviceEntry byte_chip = OpenDevice(0);
  KvlDeviceEntry dword_chip = OpenDevice(1);
  // A DWORD read request on the byte chip's 0xDD04 is a plain register: it never turns busy
  // and loads nothing.
  ASSERT_TRUE(WriteLe(byte_chip, KVL_SPACE_PLA, kDwordCommand, 2, 0x8000));
  EXPECT_EQ(ReadLe(byte_chip, KVL_SPACE_PLA, kDwordCommand, 2), 0x8000u);
  EXPECT_EQ(ReadLe(byte_chip, KVL_SPACE_PLA, 0xDD00, 4), 0u);
  // A byte-mode read request on the DWORD chip only fills its data register.
  ASSERT_TRUE(WriteLe(dword_chip, KVL_SPACE_PLA, kCommandData, 4, 0x80000000u));
  EXPECT_EQ(ReadLe(dword_chip, KVL_SPACE_PLA, kCommandData, 4), 0x80000000u);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
