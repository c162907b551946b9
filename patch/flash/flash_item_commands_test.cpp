#include "patch/flash/flash_item_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/job_run.h"

namespace KV_UNITY_ID {

// Offsets of the items in the DASH chip's item store.
constexpr size_t kStoreNodeId = 32;
constexpr size_t kStoreVid = 48;
constexpr size_t kStorePid = 56;
constexpr size_t kStoreProduct = 64;

constexpr const char* kDash = "chip=KVL3480EPU,mac=0A1B2C3D4E5F";

std::vector<uint8_t> Store(JobRun& run) {
  return run.sim(0).WithMedia([](kvsim::AdapterMedia& m) {
    std::span<uint8_t> bytes = m[kvsim::Medium::kDash].bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  });
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t length) {
  return {bytes.begin() + static_cast<ptrdiff_t>(at),
          bytes.begin() + static_cast<ptrdiff_t>(at + length)};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct ItemCase {
  const char* name;
  std::vector<std::string> command;
  int32_t result;
  const char* message;
  size_t storeAt;                // where the item lives
  std::vector<uint8_t> written;  // expected there afterwards; empty: unchanged
};

void PrintTo(const ItemCase& c, std::ostream* out) {
  *out << c.name;
}

class FlashItemCommandTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(FlashItemCommandTest, WritesOnlyWhatDiffersAndRefusesBadItems) {
  const ItemCase& c = GetParam();
  JobRun run({kDash});
  std::vector<std::string> options{"/flash", "/#", "0", "/dbgmsg", "10"};
  options.insert(options.end(), c.command.begin(), c.command.end());
  const std::vector<uint8_t> before = Store(run);
  EXPECT_EQ(run.Run(options), 0u);
  EXPECT_EQ(run.Result(0), c.result) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), c.message)) << run.Console();
  const std::vector<uint8_t> after = Store(run);
  const size_t length = c.written.empty() ? 6 : c.written.size();
  EXPECT_EQ(Slice(after, c.storeAt, length),
            c.written.empty() ? Slice(before, c.storeAt, length) : c.written);
}

std::vector<uint8_t> ProductDescriptor(const std::string& text) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(2 * text.size() + 2), 0x03};
  for (char ch : text) {
    bytes.push_back(static_cast<uint8_t>(ch));
    bytes.push_back(0);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Items, FlashItemCommandTest,
    ::testing::Values(ItemCase{"NewNodeId",
                               {"/nodeid", "02C5A1360001"},
                               0,
                               "Write Mac Address =  02 C5 A1 36 00 01 Successfully\n",
                               kStoreNodeId,
                               {0x02, 0xC5, 0xA1, 0x36, 0x00, 0x01}},
                      ItemCase{"SameNodeId",
                               {"/barmac", "0A1B2C3D4E5F"},
                               0,
                               " Same NODEID exist!!!\n",
                               kStoreNodeId,
                               {}},
                      ItemCase{
                          "MulticastNodeId",
                          {"/nodeid", "03C5A1360001"},
                          44,
                          "Flash CFG NODEID Error!!!\nWrite Mac Address To FLASH is Failed !!!\n",
                          kStoreNodeId,
                          {}},
                      ItemCase{"VidLowByteFirst",
                               {"/vidpid", "3A7E", "1234"},
                               0,
                               "Write VID Successfully.\n",
                               kStoreVid,
                               {0x7E, 0x3A}},
                      ItemCase{"PidLowByteFirst",
                               {"/vidpid", "3A7E", "1234"},
                               0,
                               "Write PID Successfully.\n",
                               kStorePid,
                               {0x34, 0x12}},
                      ItemCase{"Product28Characters",
                               {"/prodstr", std::string(28, 'p')},
                               0,
                               "Write PRODUCT Successfully.\n",
                               kStoreProduct,
                               ProductDescriptor(std::string(28, 'p'))}),
    [](const auto& info) { return info.param.name; });

// A name the descriptor cannot hold is refused by the option parser, before the chip is
// touched: the stored product string stays as it was.
TEST(FlashItems, ProductNameTooLongIsRefusedBeforeTheChip) {
  JobRun run({kDash});
  const std::vector<uint8_t> before = Store(run);
  EXPECT_FALSE(run.Prepare({"/flash", "/#", "0", "/prodstr", std::string(29, 'p')}));
  EXPECT_EQ(Slice(Store(run), kStoreProduct, 64), Slice(before, kStoreProduct, 64));
}

TEST(FlashItems, ReadShowsWhatTheChipHolds) {
  JobRun run({kDash});
  EXPECT_EQ(run.Run({"/flash", "/#", "0", "/r", "/dbgmsg", "10"}), 0u);
  EXPECT_EQ(run.Result(0), 0);
  EXPECT_TRUE(Contains(run.Console(), "NODEID = 0A 1B 2C 3D 4E 5F\n")) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "VID = ")) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "FLASH_PRODUCT = ")) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "FIRMWARE_VERSION = ")) << run.Console();
}

}  // namespace KV_UNITY_ID
