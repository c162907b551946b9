// The eFuse controllers punish what the silicon punishes: a wrongly encoded program command,
// a command written while one runs, data read before the read completed, program enable
// switched off before the burn completed, a 1 asked for over a burnt fuse. Register-level
// sequences written out from the tool's side.
#include <gtest/gtest.h>

#include "diaglib/sim/blocks/calibration_engine.h"
#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TestStation;
using testing::WriteLe;

// The byte controller keeps command and data together at this address; the DWORD tests use it as
// the data register. The addresses are written out here, so a change in efuse_registers.h does not
// silently carry the tests along.
constexpr uint16_t kCommandData = 0xDD00;
constexpr uint16_t kDwordCommand = 0xDD04;
constexpr uint16_t kProgramEnable = 0xE85B;
constexpr uint32_t kRead = 0x80000000u;
constexpr uint32_t kProgram = 0x40000000u;

unsigned MarkerOf(unsigned word) {
  const unsigned c = word & 0x0F;
  // The marker position rises with the low four address bits while bit 4 is clear and falls while
  // it is set: word 0x05 gives 5, word 0x13 gives 16 - 3 = 13, word 0x14 gives 12.
  return (word & 0x10) != 0 ? 16 - c : c;
}

// A program command for `word` burning the 0 bits of `pattern`, with the marker bit inserted at
// `marker` (the right place is MarkerOf(word)) or left out.
uint32_t ProgramCommand(unsigned word, uint16_t pattern, unsigned marker, bool withMarker) {
  const uint32_t w = pattern;
  // Data bits from the marker position upwards move up by one and those below stay. Pattern 0xFFFE
  // with the marker at 13 splits into 0x1C000 and 0x1FFE, and the marker 0x2000 makes the field
  // 0x1FFFE.
  const uint32_t field = ((w >> marker) << (marker + 1)) | (w & ((1u << marker) - 1)) |
                         (withMarker ? 1u << marker : 0u);
  // Field bit 16 moves up seven places to bit 23, clear of the word address. Field 0x1FFFE for
  // word 0x13 becomes command 0x4093FFFE.
  return kProgram | ((word & 0x7F) << 16) | (field & 0xFFFF) | ((field & 0x10000) << 7);
}

FaultDesc Fault(const char* spec) {
  FaultDesc fault;
  std::string error;
  // A spec that does not parse fails the test with the parser's message, but the test runs on with
  // the fault as it stands.
  EXPECT_TRUE(ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
  return fault;
}

uint8_t Fuse(EmulatedAdapter& adapter, size_t at) {
  // Looks at the stored bytes directly, without a register access, so checking a fuse does not
  // advance a running command.
  return adapter.WithMedia([at](AdapterMedia& m) { return m[Medium::kEfuse].bytes()[at]; });
}

void PollUntilDone(KvlDeviceEntry& d, uint16_t address, uint16_t bytes, uint32_t busy) {
  // These reads do more than watch: register accesses are what move a command towards completion.
  // The limit of 100 turns a command that stays busy into a test failure instead of an endless
  // loop.
  for (int reads = 0; reads < 100; ++reads) {
    if ((ReadLe(d, KVL_SPACE_PLA, address, bytes) & busy) == 0) {
      return;
    }
  }
  ADD_FAILURE() << "command never completed";
}

class ByteController : public ::testing::Test {
 protected:
  ByteController() : station_({"chip=KVL3330vA"}), device_(OpenDevice(0)) {}

  EmulatedAdapter& adapter() { return station_.adapter(0); }
  void Enable(bool on) { WriteLe(device_, KVL_SPACE_PLA, kProgramEnable, 1, on ? 0xC4 : 0x00); }
  void Command(uint32_t command) { WriteLe(device_, KVL_SPACE_PLA, kCommandData, 4, command); }
  void Poll(uint32_t busy) { PollUntilDone(device_, kCommandData, 4, busy); }

  // Declared before the device, so the station exists when OpenDevice runs in the constructor and
  // is destroyed after the device.
  TestStation station_;
  KvlDeviceEntry device_;
};

// Byte 0x26 is the low byte of word 0x13 (marker at 13); burning its bit 0 is pattern 0xFFFE.
constexpr unsigned kWord = 0x13;
constexpr uint16_t kBurnBit0 = 0xFFFE;

TEST_F(ByteController, CorrectCommandBurnsOnCompletion) {
  Enable(true);
  Command(ProgramCommand(kWord, kBurnBit0, MarkerOf(kWord), true));
  EXPECT_EQ(Fuse(adapter(), 0x26), 0xFF) << "nothing lands before the command completes";
  Poll(kProgram);
  EXPECT_EQ(Fuse(adapter(), 0x26), 0xFE);
  EXPECT_EQ(adapter().efuse_violations(), 0u);
}

TEST_F(ByteController, MissingOrMisplacedMarkerBurnsNothingAndIsCounted) {
  struct Case {
    const char* name;
    unsigned marker;
    bool withMarker;
  };
  // Misplaced one above: the bit at the right position carries data bit 13, burnt (0) here.
  const Case cases[] = {{"missing", MarkerOf(kWord), false},
                        {"one position too high", MarkerOf(kWord) + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Enable(true);
    // Data bit 13 has to be 0 here. With 0xFFFE, a marker at 14 would give the same field 0x1FFFE
    // as a marker at 13, and the misplaced case would be a correct command.
    Command(ProgramCommand(kWord, 0xDFFE, c.marker, c.withMarker));
    Poll(kProgram);
    // The pattern asks for bit 0 of the low byte and bit 5 of the high byte, so both bytes of the
    // word must stay intact.
    EXPECT_EQ(Fuse(adapter(), 0x26), 0xFF);
    EXPECT_EQ(Fuse(adapter(), 0x27), 0xFF);
    EXPECT_EQ(adapter().efuse_violations(), 1u);
    // The count starts again from 0, so the second case can also expect exactly 1.
    adapter().ClearEfuseViolations();
  }
}

TEST_F(ByteController, CommandWrittenWhileBusyIsIgnored) {
  Enable(true);
  Command(ProgramCommand(kWord, kBurnBit0, MarkerOf(kWord), true));
  // The next command arrives while the program runs: the register keeps the program command.
  Command(ProgramCommand(0x14, 0x00FF, MarkerOf(0x14), true));
  Poll(kProgram);
  EXPECT_EQ(Fuse(adapter(), 0x26), 0xFE);
  EXPECT_EQ(Fuse(adapter(), 0x28), 0xFF) << "the ignored command burnt nothing";
}

TEST_F(ByteController, ReadDataAppearOnlyWhenTheReadCompletes) {
  // The value is put straight into the medium, so the test needs no program command before its
  // read.
  adapter().WithMedia([](AdapterMedia& m) { m[Medium::kEfuse].bytes()[0x26] = 0x5A; });
  Command(kRead | (kWord << 16));
  const uint32_t early = ReadLe(device_, KVL_SPACE_PLA, kCommandData, 4);
  EXPECT_NE(early & kRead, 0u) << "still busy";
  EXPECT_EQ(early & 0xFFFF, 0u) << "no data yet";
  Poll(kRead);
  const uint32_t done = ReadLe(device_, KVL_SPACE_PLA, kCommandData, 4);
  EXPECT_EQ(done & 0xFF, 0x5Au) << "bits below the marker (13) hold the low byte as stored";
}

TEST_F(ByteController, ProgramEnableOffBeforeCompletionBurnsNothing) {
  Enable(true);
  Command(ProgramCommand(kWord, kBurnBit0, MarkerOf(kWord), true));
  // Enable was set when the command started, so this covers the second half of the rule: it must
  // still be set at completion.
  Enable(false);
  Poll(kProgram);
  EXPECT_EQ(Fuse(adapter(), 0x26), 0xFF);
}

TEST_F(ByteController, UnpolledCommandNeverLands) {
  Enable(true);
  Command(ProgramCommand(kWord, kBurnBit0, MarkerOf(kWord), true));
  Enable(false);
  // No poll comes between the command and the restart, so the command has not completed and its
  // burn is dropped with it.
  adapter().Restart();
  EXPECT_EQ(Fuse(adapter(), 0x26), 0xFF);
}

TEST_F(ByteController, WeakFuseBurnsOnItsSecondPulse) {
  adapter().AddFault(Fault("efuse-weak,pos=26,bits=01"));
  // The fault names bit 0 of byte 0x26. The first pulse leaves it at 1, so the byte stays 0xFF;
  // the same command repeated gives 0xFE.
  for (const uint8_t expected : {0xFF, 0xFE}) {
    Enable(true);
    Command(ProgramCommand(kWord, kBurnBit0, MarkerOf(kWord), true));
    Poll(kProgram);
    EXPECT_EQ(Fuse(adapter(), 0x26), expected);
  }
}

TEST_F(ByteController, LostBurnCompletesWithoutBurning) {
  // Program commands are counted from 1, so at=2 hits the one for word 0x14, whose low byte is
  // 0x28. The words on either side show that only that burn is lost.
  adapter().AddFault(Fault("efuse-burn-lost,at=2"));
  for (const unsigned word : {0x13u, 0x14u, 0x15u}) {
    Enable(true);
    Command(ProgramCommand(word, 0xFF00, MarkerOf(word), true));
    Poll(kProgram);
  }
  EXPECT_EQ(Fuse(adapter(), 0x26), 0x00);
  EXPECT_EQ(Fuse(adapter(), 0x28), 0xFF) << "the second program command lost its burn";
  EXPECT_EQ(Fuse(adapter(), 0x2A), 0x00);
}

// A write whose status is lost on the way back still reached the chip.
TEST_F(ByteController, TransferWithLostStatusReachesTheChip) {
  // The fault is limited to writes at DD00, so the enable write and the polling reads go through
  // undisturbed.
  adapter().AddFault(Fault("transfer,dir=write,space=pla,addr=DD00,lost=status"));
  Enable(true);
  const uint32_t command = ProgramCommand(kWord, kBurnBit0, MarkerOf(kWord), true);
  EXPECT_FALSE(WriteLe(device_, KVL_SPACE_PLA, kCommandData, 4, command));
  Poll(kProgram);
  EXPECT_EQ(Fuse(adapter(), 0x26), 0xFE);
}

class DwordController : public ::testing::Test {
 protected:
  DwordController() : station_({"chip=KVL3360"}), device_(OpenDevice(0)) {}

  EmulatedAdapter& adapter() { return station_.adapter(0); }
  void Program(uint16_t index, uint32_t data, bool enableThrough = true) {
    WriteLe(device_, KVL_SPACE_PLA, kProgramEnable, 1, 0xC4);
    // Data goes in first, because the command write below starts the burn with whatever the data
    // register holds.
    WriteLe(device_, KVL_SPACE_PLA, kCommandData, 4, data);
    WriteLe(device_, KVL_SPACE_PLA, kDwordCommand, 2, 0x4000u | index);
    // The command has started but not completed at this point, so the burn loses its enable
    // midway.
    if (!enableThrough) {
      WriteLe(device_, KVL_SPACE_PLA, kProgramEnable, 1, 0x00);
    }
    PollUntilDone(device_, kDwordCommand, 2, 0x4000);
  }

  TestStation station_;
  KvlDeviceEntry device_;
};

TEST_F(DwordController, OneAskedForOverABurntFuseIsCounted) {
  Program(3, 0xFFFF00FF);
  EXPECT_EQ(adapter().efuse_violations(), 0u);
  // DWORD 3 now holds 0xFFFF00FF. The new data has 1s over the burnt byte 13, which counts as one
  // violation, while the low four bits of byte 12 can still burn, leaving 0xFFFF00F0.
  Program(3, 0xFFFFFFF0);  // byte 1 would have to go back to 0xFF
  EXPECT_EQ(adapter().efuse_violations(), 1u);
  EXPECT_EQ(Fuse(adapter(), 12), 0xF0) << "what can burn still burns";
  EXPECT_EQ(Fuse(adapter(), 13), 0x00);
  adapter().ClearEfuseViolations();
}

TEST_F(DwordController, ProgramEnableOffBeforeCompletionBurnsNothing) {
  Program(3, 0x00000000, false);
  EXPECT_EQ(Fuse(adapter(), 12), 0xFF);
}

TEST_F(DwordController, ReadDataLoadOnlyWhenTheReadCompletes) {
  Program(5, 0x12345678);
  // DWORD 6 is intact and reads 0xFFFFFFFF, which cannot be confused with the 0x12345678 left in
  // the data register by the program command.
  WriteLe(device_, KVL_SPACE_PLA, kDwordCommand, 2, 0x8000u | 6);
  EXPECT_NE(ReadLe(device_, KVL_SPACE_PLA, kCommandData, 4), 0xFFFFFFFFu)
      << "the data register still holds the last value written";
  PollUntilDone(device_, kDwordCommand, 2, 0x8000);
  EXPECT_EQ(ReadLe(device_, KVL_SPACE_PLA, kCommandData, 4), 0xFFFFFFFFu);
}

// The calibration engine of IcCode 7.
class Calibration : public ::testing::Test {
 protected:
  Calibration() : station_({"chip=KVL3330vA"}), device_(OpenDevice(0)) {}

  // Starts the engine with `seed`; the reads of the control register until done (-1: never).
  int Run(uint16_t seed) {
    // The seed is written before the start bit, so the engine has it when it begins.
    WriteLe(device_, KVL_SPACE_PLA, kCalibrationSeed, 2, seed);
    WriteLe(device_, KVL_SPACE_PLA, kCalibrationControl, 1, kCalibrationStart);
    for (int reads = 1; reads <= 200; ++reads) {
      if ((ReadLe(device_, KVL_SPACE_PLA, kCalibrationControl, 1) & kCalibrationDone) != 0) {
        return reads;
      }
    }
    return -1;
  }

  TestStation station_;
  KvlDeviceEntry device_;
};

TEST_F(Calibration, FinishesWithTheResultOfItsSeed) {
  // A result above 1 means the first read did not yet show the done bit.
  EXPECT_GT(Run(0xD5A0), 1) << "the engine takes a few reads";
  EXPECT_EQ(ReadLe(device_, KVL_SPACE_PLA, kCalibrationResult, 2), CalibrationResult(0xD5A0));
  // Two seeds must differ in their results; otherwise a constant result would pass the check
  // above.
  EXPECT_NE(CalibrationResult(0xD5A0), CalibrationResult(0x1234));
}

TEST_F(Calibration, BusyFaultKeepsItFromEverFinishing) {
  station_.adapter(0).AddFault(Fault("busy,space=pla,addr=E460"));
  // Run gives up after 200 reads without the done bit and returns -1.
  EXPECT_EQ(Run(0xD5A0), -1);
}

TEST(CalibrationEngine, OnlyIcCode7HasIt) {
  TestStation st({"chip=KVL3330vA,ic=6"});
  KvlDeviceEntry d = OpenDevice(0);
  WriteLe(d, KVL_SPACE_PLA, kCalibrationControl, 1, kCalibrationStart);
  for (int reads = 0; reads < 10; ++reads) {
    // The start was written as usual, yet none of the ten reads may show the done bit.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kCalibrationControl, 1) & kCalibrationDone, 0u);
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
