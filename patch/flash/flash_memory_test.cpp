#include "patch/flash/flash_memory.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/flash_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

struct ModeCase {
  const char* name;
  const char* chip;
  FlashTransport transport;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class FlashMemoryTest : public ::testing::TestWithParam<ModeCase> {};

// Writes, reads and erases in every mode leave the part as the operations say, and the
// controller never sees a malformed waveform or descriptor.
TEST_P(FlashMemoryTest, WriteReadEraseRoundTrip) {
  const ModeCase& c = GetParam();
  FlashNic nic(c.chip, c.transport);
  IoRequest* context = &nic.context();
  Adapter* adapter = &nic.adapter();
  nic.Identify();
  const std::vector<uint8_t> sector = Pattern(4096, 1);
  const std::vector<uint8_t> shortSector = Pattern(100, 2);
  const std::vector<uint8_t> partialBlock = Pattern(8192 + 300, 3);
  ASSERT_EQ(FlashErase(context, adapter), 0u);
  EXPECT_EQ(nic.FlashBytes(0, 4096), std::vector<uint8_t>(4096, 0xFF));

  ASSERT_EQ(FlashWriteSector(context, adapter, 0, 5, sector), 0u);
  ASSERT_EQ(FlashWriteSector(context, adapter, 0, 6, shortSector), 0u);
  ASSERT_EQ(FlashWriteBlock(context, adapter, 2, partialBlock), 0u);
  EXPECT_EQ(nic.FlashBytes(5 * 4096, 4096), sector);
  std::vector<uint8_t> expected = shortSector;
  expected.resize(4096, 0xFF);
  EXPECT_EQ(nic.FlashBytes(6 * 4096, 4096), expected);
  expected = partialBlock;
  expected.resize(3 * 4096, 0xFF);
  EXPECT_EQ(nic.FlashBytes(2 * 65536, 3 * 4096), expected);

  std::vector<uint8_t> read(4096);
  ASSERT_EQ(FlashReadSector(context, adapter, 0, 5, read), 0u);
  EXPECT_EQ(read, sector);
  std::vector<uint8_t> page(40);
  ASSERT_EQ(FlashReadPage(context, adapter, 2, 2, 1, page), 0u);
  EXPECT_EQ(page, std::vector<uint8_t>(partialBlock.begin() + 8448, partialBlock.begin() + 8488));

  ASSERT_EQ(FlashEraseSector(context, adapter, 5), 0u);
  EXPECT_EQ(nic.FlashBytes(5 * 4096, 4096), std::vector<uint8_t>(4096, 0xFF));
  EXPECT_EQ(nic.FlashBytes(6 * 4096, 100), shortSector);
  ASSERT_EQ(FlashEraseBlock(context, adapter, 2), 0u);
  EXPECT_EQ(nic.FlashBytes(2 * 65536, 3 * 4096), std::vector<uint8_t>(3 * 4096, 0xFF));
  EXPECT_EQ(nic.ProtocolErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FlashMemoryTest,
    ::testing::Values(ModeCase{"HardwareGigabit", "chip=KVL3330vC", FlashTransport::kHardware},
                      ModeCase{"HardwareOldGeneration", "chip=KVL3330vA",
                               FlashTransport::kHardware},
                      ModeCase{"Hardware2500", "chip=KVL3360", FlashTransport::kHardware},
                      ModeCase{"HardwareFastEthernet", "chip=KVL3320B", FlashTransport::kHardware},
                      ModeCase{"Waveform", "chip=KVL3330BvA", FlashTransport::kWaveform},
                      ModeCase{"BitBang", "chip=KVL3330vC", FlashTransport::kBitBang}),
    [](const auto& info) { return info.param.name; });

TEST(FlashWritePage, MoreThanAPageIsRefusedAndNothingSent) {
  FlashNic nic("chip=KVL3330vC");
  nic.Identify();
  EXPECT_EQ(FlashWritePage(&nic.context(), &nic.adapter(), 0, 0, 0, Pattern(257, 1)),
            E_PG_FLASH_RWSIZE_MISMATCH);
  EXPECT_EQ(nic.context().Flash.FlashBatchCount, 0u);
  EXPECT_EQ(nic.FlashBytes(0, 257), std::vector<uint8_t>(257, 0xFF));
}

// The M25P40 has no 4 KB sector erase: it is refused, and whole-chip erase still works.
TEST(FlashEraseSector, RefusedOnAPartWithoutIt) {
  FlashNic nic("chip=KVL3330vC", FlashTransport::kHardware, "M25P40");
  nic.Identify();
  EXPECT_EQ(nic.context().Flash.FlashSectorEraseOk, 0);
  nic.context().DbgMsgLevel |= DBG_INFO;
  std::string text;
  uint32_t result = 0;
  {
    StdoutCapture console;
    result = FlashEraseSector(&nic.context(), &nic.adapter(), 1);
    text = console.Text();
  }
  EXPECT_EQ(result, E_PG_FLASH_ERASE_FAIL);
  EXPECT_NE(text.find("#0 Not support EraseSector(SE:20H)\n"), std::string::npos) << text;
  nic.SetFlashBytes(4096, {0x00, 0x11});
  ASSERT_EQ(FlashErase(&nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.FlashBytes(4096, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

// A part that never finishes an erase makes the erase fail; it never reports success. The
// hardware mode waits on the command buffers, the software modes on the status register.
TEST(FlashErase, APartThatStaysBusyFails) {
  struct Case {
    FlashTransport transport;
    uint32_t result;
  };
  for (const Case& c : {Case{FlashTransport::kHardware, E_PG_FLASH_PROGRAM_FAILED},
                        Case{FlashTransport::kWaveform, E_PG_FLASH_ERASE_FAIL}}) {
    FlashNic nic("chip=KVL3330BvA", c.transport);
    nic.Identify();
    nic.AddFault("flash-busy");
    EXPECT_EQ(FlashEraseBlock(&nic.context(), &nic.adapter(), 1), c.result);
  }
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

// The lengths handed to the command buffers, in order, from the transfer trace of the writes
// to their flags.
std::vector<uint32_t> HandOvers(const std::string& log) {
  static const std::regex kFlagWrite(
      "DirectWrite Type = [0-9A-F]+, Len = 4, address = D38[04], Value = \n"
      " ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2})");
  std::vector<uint32_t> lengths;
  for (std::sregex_iterator it(log.begin(), log.end(), kFlagWrite), end; it != end; ++it) {
    uint32_t value = 0;
    for (int byte = 4; byte >= 1; --byte) {
      value = value << 8 | static_cast<uint32_t>(std::stoul((*it)[byte].str(), nullptr, 16));
    }
    lengths.push_back(value);
  }
  return lengths;
}

struct BatchCase {
  const char* name;
  size_t sectorBytes;
  std::vector<uint32_t> handOvers;
};

void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.name;
}

class PageBatch : public ::testing::TestWithParam<BatchCase> {};

// Full pages wait in the batch until fifteen of them fill a buffer or the sequence ends; a short
// page goes at once. Each hand-over ends with two zero bytes, rounded up to double words.
TEST_P(PageBatch, SectorWritesHandOverWholeBatches) {
  const BatchCase& c = GetParam();
  FlashNic nic("chip=KVL3330BvA");
  nic.Identify();
  const std::vector<uint8_t> data = Pattern(c.sectorBytes, 4);
  nic.context().DbgMsgLevel |= DBG_DEVICE;
  {
    StdoutCapture quiet;
    ASSERT_EQ(FlashWriteSector(&nic.context(), &nic.adapter(), 0, 3, data), 0u);
  }
  EXPECT_EQ(HandOvers(nic.Log()), c.handOvers);
  EXPECT_EQ(nic.FlashBytes(3 * 4096, data.size()), data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageBatch,
                         ::testing::Values(BatchCase{"FullSector", 4096, {3964, 268}},
                                           BatchCase{"HundredBytes", 100, {112}},
                                           BatchCase{"TwoPagesAndAPart", 600, {628}},
                                           BatchCase{"OnePage", 256, {268}}),
                         [](const auto& info) { return info.param.name; });

// A sector's pages are handed over whole before the next sector starts, also in block mode
// (fifteen pages, then the sixteenth alone): a later failed hand-over must not lose pages of a
// sector already counted as written.
TEST(PageBatch, EachSectorIsHandedOverWholeInBlockMode) {
  FlashNic nic("chip=KVL3330BvA");
  nic.Identify();
  nic.context().Flash.FlashBlockUnit = 1;
  const std::vector<uint8_t> data = Pattern(65536, 7);
  nic.context().DbgMsgLevel |= DBG_DEVICE;
  {
    StdoutCapture quiet;
    ASSERT_EQ(FlashWriteBlock(&nic.context(), &nic.adapter(), 1, data), 0u);
  }
  std::vector<uint32_t> expected;
  for (int sector = 0; sector < 16; ++sector) {
    expected.insert(expected.end(), {3964, 268});
  }
  EXPECT_EQ(HandOvers(nic.Log()), expected);
  EXPECT_EQ(nic.FlashBytes(65536, data.size()), data);
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// In block mode the controller is switched on once for the block and off after it, while every
// sector still waits for its pages to be done before the next sector's first hand-over.
TEST(PageBatch, ABlockKeepsTheControllerOnAndDrainsEverySector) {
  FlashNic nic("chip=KVL3330BvA");
  nic.Identify();
  nic.context().Flash.FlashBlockUnit = 1;
  const std::vector<uint8_t> data = Pattern(65536, 9);
  nic.context().DbgMsgLevel |= DBG_TRACE;
  {
    StdoutCapture quiet;
    ASSERT_EQ(FlashWriteBlock(&nic.context(), &nic.adapter(), 2, data), 0u);
  }
  const std::string log = nic.Log();
  EXPECT_EQ(Occurrences(log, "#0 FlashConfigEnable...\n"), 1u);
  EXPECT_EQ(Occurrences(log, "#0 FlashConfigDisable...\n"), 1u);
  // Each sector's second hand-over (its sixteenth page) is followed by the wait for the
  // buffers before anything of the next sector goes out.
  size_t at = 0;
  for (int sector = 0; sector < 16; ++sector) {
    at = log.find("#0 FlashWriteRegisterHW ====>", at);
    at = log.find("#0 FlashWriteRegisterHW ====>", at + 1);
    const size_t drained = log.find("#0 ReadCompleteFlag ====>", at);
    const size_t next = log.find("#0 FlashWriteRegisterHW ====>", at + 1);
    ASSERT_NE(drained, std::string::npos) << "sector " << sector;
    EXPECT_LT(drained, next) << "sector " << sector;
    at = drained;
  }
  EXPECT_EQ(nic.FlashBytes(2 * 65536, data.size()), data);
  EXPECT_EQ(nic.ProtocolErrors(), 0u);
}

struct SettleCase {
  const char* name;
  FlashTransport transport;
};

void PrintTo(const SettleCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadAfterWrite : public ::testing::TestWithParam<SettleCase> {};
class ReadAfterLostStatus : public ::testing::TestWithParam<SettleCase> {};

// An erase whose hand-over reports a failure may still have reached the part. The next read
// waits until the part is done: a busy part ignores the read command, and its silence would
// read as zeros, the very bytes an image may hold there.
TEST_P(ReadAfterLostStatus, AReadWaitsForAnEraseWhoseStatusWasLost) {
  FlashNic nic("chip=KVL3330BvA", GetParam().transport);
  nic.Identify();
  nic.SetFlashBytes(65536, std::vector<uint8_t>(65536, 0x00));
  nic.AddFault("flash-status-lost,count=ever");
  {
    StdoutCapture quiet;
    EXPECT_NE(FlashEraseBlock(&nic.context(), &nic.adapter(), 1), 0u);
  }
  ASSERT_EQ(nic.FlashBytes(65536, 65536), std::vector<uint8_t>(65536, 0xFF))
      << "the erase did not reach the part";
  std::vector<uint8_t> read(65536, 0x5A);
  ASSERT_EQ(FlashReadBlock(&nic.context(), &nic.adapter(), 1, read), 0u);
  EXPECT_EQ(read, std::vector<uint8_t>(65536, 0xFF));
}

// A part that never finishes makes the read fail rather than bring back what a busy part says.
TEST_P(ReadAfterWrite, AReadBehindAPartThatStaysBusyFails) {
  FlashNic nic("chip=KVL3330BvA", GetParam().transport);
  nic.Identify();
  nic.SetFlashBytes(4096, std::vector<uint8_t>(4096, 0x00));
  nic.AddFault("flash-busy");
  {
    StdoutCapture quiet;
    EXPECT_NE(FlashEraseSector(&nic.context(), &nic.adapter(), 1), 0u);
    std::vector<uint8_t> read(4096, 0x5A);
    EXPECT_EQ(FlashReadSector(&nic.context(), &nic.adapter(), 0, 1, read), E_PG_FLASH_READ_FAIL);
  }
}

// (In the legacy mode a lost status on the pins is a register write the access retries; the
// erase then waits for the part as usual.)
INSTANTIATE_TEST_SUITE_P(BufferModes, ReadAfterLostStatus,
                         ::testing::Values(SettleCase{"Hardware", FlashTransport::kHardware},
                                           SettleCase{"Waveform", FlashTransport::kWaveform}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Modes, ReadAfterWrite,
                         ::testing::Values(SettleCase{"Hardware", FlashTransport::kHardware},
                                           SettleCase{"Waveform", FlashTransport::kWaveform},
                                           SettleCase{"BitBang", FlashTransport::kBitBang}),
                         [](const auto& info) { return info.param.name; });

}  // namespace KV_UNITY_ID
