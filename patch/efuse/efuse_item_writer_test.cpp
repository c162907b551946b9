#include "patch/efuse/efuse_item_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/efuse_profiled_nic.h"
#include "tests/support/efuse_read_sweep.h"

namespace KV_UNITY_ID {

constexpr std::array<uint8_t, 6> kNodeId = {0x02, 0xCB, 0x5E, 0x00, 0x01, 0x23};

// The node ID the eFuse holds, given again: a read failing while the held bytes are read
// fails the write with nothing burnt; before, the bytes past the failure looked not held
// and were burnt a second time.
TEST(WriteOtpData2EFuse, HeldNodeIdIsNeverBurntAgainWhateverReadFails) {
  std::vector<uint8_t> held;
  uint32_t failures = 0;
  const uint32_t reads = SweepReads(
      "chip=KVL3330vA,ic=7",
      [&](ProfiledEfuseNic& nic) {
        nic.context()->Values.NodeId = kNodeId;
        StdoutCapture console;
        ASSERT_EQ(WriteOtpData2EFuse(nic.context(), &nic.adapter(), EfuseOtpItem::kNodeId), 0u);
        held = nic.Fuses();
      },
      [](ProfiledEfuseNic& nic) {
        // Another run: what the first one read of the eFuse is not known to this one.
        nic.context()->Efuse.ContentShadow.Drop();
        return WriteOtpData2EFuse(nic.context(), &nic.adapter(), EfuseOtpItem::kNodeId);
      },
      [&](ProfiledEfuseNic& nic, uint32_t code) {
        EXPECT_EQ(nic.Fuses(), held);
        if (code == 0) {
          EXPECT_NE(nic.Log().find(" Same NODEID exist!!!\n"), std::string::npos);
        }
        failures += nic.Log().find("#0 Read Efuse content failed!!!\n") != std::string::npos;
      });
  EXPECT_GT(reads, 0u);
  EXPECT_GT(failures, 0u) << "no read of the held node ID was made to fail";
}

}  // namespace KV_UNITY_ID
