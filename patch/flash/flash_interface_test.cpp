/*
 * Checks the flash layer, from chip identification to long reads, against a simulated adapter
 * whose registers and memory a test can set and look at. A test builds its own nic, puts flags,
 * registers or flash bytes in a known state, makes the call, then compares the result and what was
 * left in the chip. The read-engine tests first switch the interface on with FlashConfigEnable,
 * while the command-buffer tests preset the two flags that say which buffer is free. The flash
 * calls return 0 for success, but the guarded register calls return nonzero.
 */
#include "patch/flash/flash_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/flash/flash_registers.h"
#include "tests/support/flash_test_nic.h"

namespace KV_UNITY_ID {

// `name` also becomes the end of the test's name, where GoogleTest accepts no spaces or hyphens.
struct ModeCase {
  const char* name;
  FlashTransport transport;
};

// GoogleTest finds this through the namespace of the type; without it a failure would show the
// parameter as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class FlashIdentification : public ::testing::TestWithParam<ModeCase> {};

// Identification is by bit-bang in every mode.
TEST_P(FlashIdentification, SameAnswerInEveryMode) {
  FlashNic nic("chip=KVL3330vC", GetParam().transport);
  ASSERT_EQ(GetFlashInfo(&nic.context(), &nic.adapter()), 0u);
  const FlashTable& flash = nic.context().Flash;
  EXPECT_EQ(flash.FlashMfrId, 0xEF);
  EXPECT_EQ(flash.FlashDevId, 0x4015);
  EXPECT_EQ(flash.FlashSectorCount, 512u);
  // 512 sectors of 4 KB are 2048 KB, and 16 sectors to a block give 512 / 16 = 32 blocks.
  EXPECT_EQ(flash.FlashBlockCount, 32u);
  EXPECT_EQ(nic.ProtocolErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FlashIdentification,
                         ::testing::Values(ModeCase{"Hardware", FlashTransport::kHardware},
                                           ModeCase{"Waveform", FlashTransport::kWaveform},
                                           ModeCase{"BitBang", FlashTransport::kBitBang}),
                         [](const auto& info) { return info.param.name; });

TEST(GetFlashInfo, NoPartFittedIsNotSupportedAndLeavesTheGeometry) {
  PgNic nic({"chip=KVL3330vC,flash=none"});
  EXPECT_EQ(GetFlashInfo(&nic.context(), &nic.adapter()), E_PG_FLASH_NOT_SUPPORT);
  EXPECT_EQ(nic.context().Flash.FlashSectorCount, 0u);
}

// An unknown part takes the size /fhsize gives, in whole 4 KB sectors.
TEST(GetFlashInfo, UnknownPartTakesTheGivenSize) {
  struct Case {
    uint32_t given;  // 0: none
    uint32_t sectors;
    uint32_t blocks;
  };
  // 1030 KB / 4 is 257 sectors with 2 KB dropped, and 257 / 16 is 16 whole blocks. With no size
  // given the part counts as 128 sectors, or 512 KB.
  for (const Case& c : {Case{1030, 257, 16}, Case{0, 128, 8}, Case{2048, 512, 32}}) {
    FlashNic nic("chip=KVL3330vC", FlashTransport::kHardware, "unknown");
    nic.context().Flash.FlashSizeKB = c.given;
    nic.context().Flash.FlashSizeGiven = c.given != 0 ? 1 : 0;
    ASSERT_EQ(GetFlashInfo(&nic.context(), &nic.adapter()), 0u) << c.given;
    EXPECT_EQ(nic.context().Flash.FlashSectorCount, c.sectors) << c.given;
    EXPECT_EQ(nic.context().Flash.FlashBlockCount, c.blocks) << c.given;
  }
}

// Uses EXPECT because GoogleTest's ASSERT macros cannot stand in a function that returns a value.
uint32_t Flag(FlashNic& nic, uint16_t address) {
  uint32_t value = 0;
  EXPECT_NE(ReadRegDword(&nic.context(), &nic.adapter(), REG_PLA, address, value), 0u);
  return value;
}

void SetFlag(FlashNic& nic, uint16_t address, uint32_t value) {
  EXPECT_NE(WriteRegDword(&nic.context(), &nic.adapter(), REG_PLA, address, value), 0u);
}

// One state of the two command buffers, and the buffer the next descriptor must go to. Flag B lies
// 4 bytes after flag A and starts free in every case.
struct BufferCase {
  const char* name;
  const char* chip;
  uint16_t flagA;  // the command-buffer flags of the chip's controller generation
  uint8_t toggle;
  uint32_t busyA;  // flag A before (0: free)
  bool expectB;
};

void PrintTo(const BufferCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandBufferChoice : public ::testing::TestWithParam<BufferCase> {};

// With the controller off the descriptor stays where it was put and its flag keeps its length.
TEST_P(CommandBufferChoice, FreeBufferByFlagsAndToggle) {
  const BufferCase& c = GetParam();
  FlashNic nic(c.chip);
  // Both flags are written first, so the choice depends on the case and not on what the chip
  // starts with.
  SetFlag(nic, c.flagA, c.busyA);
  SetFlag(nic, c.flagA + 4, 0);
  nic.context().Flash.FlashBufToggle = c.toggle;
  const std::vector<uint8_t> descriptor = Pattern(40, 3);
  ASSERT_EQ(FlashWriteRegisterHW(&nic.context(), &nic.adapter(), descriptor), 0u);
  const uint16_t buffer = c.expectB ? nic.context().FlashCmdBufB : nic.context().FlashCmdBufA;
  EXPECT_EQ(nic.Peek(kvsim::Space::kPla, buffer, descriptor.size()), descriptor);
  EXPECT_EQ(Flag(nic, c.expectB ? c.flagA + 4 : c.flagA), 40u);
  // The toggle remembers the buffer just used, 0 for A and 1 for B, and the next call prefers the
  // other one: toggle 1 goes to A and leaves 0.
  EXPECT_EQ(nic.context().Flash.FlashBufToggle, c.expectB ? 1 : 0);
}

// In ABusyGoesToB the toggle of 1 would choose A, but flag A still holds 12, so the descriptor
// goes to B.
INSTANTIATE_TEST_SUITE_P(
    Buffers, CommandBufferChoice,
    ::testing::Values(
        BufferCase{"BothFreeToggle1GoesToA", "chip=KVL3330BvA", kWaveFlagA, 1, 0, false},
        BufferCase{"BothFreeToggle0GoesToB", "chip=KVL3330BvA", kWaveFlagA, 0, 0, true},
        BufferCase{"ABusyGoesToB", "chip=KVL3330BvA", kWaveFlagA, 1, 12, true},
        BufferCase{"Generation2UsesOldFlags", "chip=KVL3330vC", kOldCommandFlagA, 1, 0, false},
        BufferCase{"Generation4UsesWaveformFlags", "chip=KVL3360", kWaveFlagA, 0, 0, true}),
    [](const auto& info) { return info.param.name; });

TEST(FlashWriteRegisterHW, AtMostOneBufferOfDescriptors) {
  FlashNic nic("chip=KVL3330BvA");
  SetFlag(nic, kWaveFlagA, 0);
  SetFlag(nic, kWaveFlagB, 0);
  const uint16_t bufferA = nic.context().FlashCmdBufA;
  const std::vector<uint8_t> before = nic.Peek(kvsim::Space::kPla, bufferA, 16);
  // One byte more than the 4096 of a buffer is refused before the start of buffer A or its flag is
  // touched.
  EXPECT_EQ(FlashWriteRegisterHW(&nic.context(), &nic.adapter(), std::vector<uint8_t>(4097, 1)),
            E_PG_FLASH_RWSIZE_MISMATCH);
  EXPECT_EQ(nic.Peek(kvsim::Space::kPla, bufferA, 16), before);
  EXPECT_EQ(Flag(nic, kWaveFlagA), 0u);
  EXPECT_EQ(FlashWriteRegisterHW(&nic.context(), &nic.adapter(), std::vector<uint8_t>(4096, 1)),
            0u);
  // Both flags are free here, so landing in A relies on the toggle a new nic starts with.
  EXPECT_EQ(Flag(nic, kWaveFlagA), 4096u);
}

TEST(FlashReadRegister, AtMostMaxFlashRdSize) {
  FlashNic nic("chip=KVL3330vC");
  const std::vector<uint8_t> data = Pattern(600, 9);
  nic.SetFlashBytes(0x1000, data);
  // The read engine needs the interface enabled but not the controller set-up, hence false.
  FlashConfigEnable(&nic.context(), &nic.adapter(), false);
  std::vector<uint8_t> out(513);
  EXPECT_EQ(FlashReadRegister(&nic.context(), &nic.adapter(), 0x1000, out),
            E_PG_FLASH_RWSIZE_MISMATCH);
  out.resize(512);
  ASSERT_EQ(FlashReadRegister(&nic.context(), &nic.adapter(), 0x1000, out), 0u);
  // The length register holds 4-byte units less one: 512 / 4 - 1 = 127. The 276-byte last piece of
  // the long read below gives 68 in the same way.
  EXPECT_EQ(nic.PeekLe(kvsim::Space::kPla, kReadLength, 1), 127u);
  EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + 512));
}

// Each family's read engine leaves the data in its own place of the USB space.
TEST(FlashReadRegister, EveryFamilyReadsItsBuffer) {
  for (const char* chip : {"chip=KVL3320B", "chip=KVL3330vA", "chip=KVL3330BvA", "chip=KVL3360"}) {
    FlashNic nic(chip);
    const std::vector<uint8_t> data = Pattern(64, 21);
    nic.SetFlashBytes(0x20000, data);
    FlashConfigEnable(&nic.context(), &nic.adapter(), false);
    std::vector<uint8_t> out(64);
    // A failed read ends the test at that chip, while a data mismatch lets the loop go on to the
    // next.
    ASSERT_EQ(FlashReadRegister(&nic.context(), &nic.adapter(), 0x20000, out), 0u) << chip;
    EXPECT_EQ(out, data) << chip;
  }
}

// A long read goes in reads of MaxFlashRdSize bytes. The engine's destination word is read
// once: the bits above the buffer index stay as they were, and each read costs its set-up
// write, one poll (the engine is done by then) and the data.
TEST(FlashReadRange, ReadsInEnginePiecesKeepingTheDestinationBits) {
  FlashNic nic("chip=KVL3330vC");
  const std::vector<uint8_t> data = Pattern(1300, 5);
  nic.SetFlashBytes(0x3010, data);
  FlashConfigEnable(&nic.context(), &nic.adapter(), false);
  // Sets bits above the buffer index, so that a read which rewrote the whole destination word
  // would show below.
  ASSERT_NE(WriteRegByte(&nic.context(), &nic.adapter(), REG_PLA, kReadDestination + 1, 0xFC), 0u);
  // Counting starts here, which keeps the enabling and the write above out of the total.
  nic.sim().ResetStats();
  std::vector<uint8_t> out(data.size());
  ASSERT_EQ(FlashReadRange(&nic.context(), &nic.adapter(), 0x3010, out), 0u);
  EXPECT_EQ(out, data);
  EXPECT_EQ(nic.PeekLe(kvsim::Space::kPla, kReadDestination, 2) & ~kReadDestinationMask, 0xFC00u);
  // 512 + 512 + 276 bytes.
  EXPECT_EQ(nic.PeekLe(kvsim::Space::kPla, kReadLength, 1), 68u);
  // One read of the destination word, then three transfers for each of three pieces, 10 in all.
  // Reading that word again for each piece would give 12.
  EXPECT_EQ(nic.sim().stats().transfers(), 1u + 3u * 3u);
}

}  // namespace KV_UNITY_ID
