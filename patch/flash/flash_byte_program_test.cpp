#include "patch/flash/flash_byte_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "patch/flash/flash_memory.h"
#include "tests/support/flash_test_nic.h"

namespace KV_UNITY_ID {

constexpr const char* kSst = "SST25VF080B";

// `data` followed by erased bytes up to `length`.
std::vector<uint8_t> Erased(const std::vector<uint8_t>& data, size_t length) {
  std::vector<uint8_t> bytes(length, 0xFF);
  std::copy(data.begin(), data.end(), bytes.begin());
  return bytes;
}

struct ModeCase {
  const char* name;
  const char* chip;
  FlashTransport transport;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class SingleBytePartTest : public ::testing::TestWithParam<ModeCase> {};

// The part programs one byte per page program: pages, short pages of odd length and partial
// blocks must all land whole in every mode, and the controller never sees a malformed waveform
// or descriptor. The part starts with a foreign pattern and powers up protected, so the erase
// only empties it when the protection was cleared first.
TEST_P(SingleBytePartTest, SectorsAndBlocksLandWhole) {
  const ModeCase& c = GetParam();
  FlashNic nic(c.chip, c.transport, kSst);
  IoRequest* context = &nic.context();
  Adapter* adapter = &nic.adapter();
  nic.Identify();
  ASSERT_TRUE(FlashProgramsSingleBytes(context->Flash));
  nic.SetFlashBytes(0, Pattern(3 * 65536, 9));
  ASSERT_EQ(FlashErase(context, adapter), 0u);
  EXPECT_EQ(nic.FlashBytes(0, 3 * 65536), std::vector<uint8_t>(3 * 65536, 0xFF));

  // A pattern with erased bytes (0xFF) inside it, which need no programming.
  std::vector<uint8_t> sector = Pattern(4096, 1);
  sector[17] = 0xFF;
  sector[300] = 0xFF;
  sector[301] = 0xFF;
  const std::vector<uint8_t> oddShort = Pattern(101, 2);
  const std::vector<uint8_t> partialBlock = Pattern(4096 + 257, 3);
  ASSERT_EQ(FlashWriteSector(context, adapter, 0, 1, sector), 0u);
  ASSERT_EQ(FlashWriteSector(context, adapter, 0, 2, oddShort), 0u);
  ASSERT_EQ(FlashWriteBlock(context, adapter, 2, partialBlock), 0u);
  EXPECT_EQ(nic.FlashBytes(4096, 4096), sector);
  EXPECT_EQ(nic.FlashBytes(2 * 4096, 4096), Erased(oddShort, 4096));
  EXPECT_EQ(nic.FlashBytes(2 * 65536, 2 * 4096), Erased(partialBlock, 2 * 4096));

  std::vector<uint8_t> read(4096);
  ASSERT_EQ(FlashReadSector(context, adapter, 0, 1, read), 0u);
  EXPECT_EQ(read, sector);
  EXPECT_EQ(nic.ProtocolErrors(), 0u);
  EXPECT_EQ(context->Flash.FlashEnablePending, 1);
  EXPECT_EQ(context->Flash.FlashLastPage, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SingleBytePartTest,
    ::testing::Values(ModeCase{"HardwareGigabit", "chip=KVL3330vC", FlashTransport::kHardware},
                      ModeCase{"HardwareOldGeneration", "chip=KVL3330vA",
                               FlashTransport::kHardware},
                      ModeCase{"HardwareFastEthernet", "chip=KVL3320B", FlashTransport::kHardware},
                      ModeCase{"Waveform", "chip=KVL3330BvA", FlashTransport::kWaveform},
                      ModeCase{"BitBang", "chip=KVL3330vC", FlashTransport::kBitBang}),
    [](const auto& info) { return info.param.name; });

}  // namespace KV_UNITY_ID
