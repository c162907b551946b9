// PatchEfuse's IcCode 7 work that depends on the VID/PID the run configures.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "patch/base/config_item.h"
#include "patch/base/efuse_items.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/flows/efuse_flow.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// Low byte first, so 0x1234 becomes {0x34, 0x12}.
Bytes Word(uint16_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

// The live USB 0xD81A = 0x02 record goes for the customer's extra product: the configured
// VID and PID decide, each word the configuration leaves out is the chip's.
TEST(PatchEfuse, Ic7ExtraProductByTheConfiguredIds) {
  struct Case {
    const char* name;
    // An empty optional leaves the CFG item untouched, which is how a case makes the chip's own
    // word count.
    std::optional<uint16_t> cfgVid;
    std::optional<uint16_t> cfgPid;
    uint16_t chipVid;
    uint16_t chipPid;
    bool burntOut;
  };
  const uint16_t other = 0x1234;
  const Case cases[] = {
      {"configured", kCustomerVid, kCustomerPidExtra, other, other, true},
      {"configured otherwise", other, other, kCustomerVid, kCustomerPidExtra, false},
      {"PID configured, VID the chip's", std::nullopt, kCustomerPidExtra, kCustomerVid, other,
       true},
      {"nothing configured, the chip's", std::nullopt, std::nullopt, kCustomerVid,
       kCustomerPidExtra, true},
      {"nothing configured, other chip", std::nullopt, std::nullopt, other, other, false},
  };
  const Bytes record = {0x40, 0xD8, 0x1A, 0x02};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own simulated adapter, so fuses burnt in one case can't affect the next.
    ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
    IoRequest* context = nic.context();
    nic.SetFuses(0, record);
    // Four bytes go to USB 0xC050 in one poke: the VID's low and high byte, then the PID's. The
    // chip's words must be in place before PatchEfuse runs.
    Bytes ids = Word(c.chipVid);
    const Bytes pid = Word(c.chipPid);
    ids.insert(ids.end(), pid.begin(), pid.end());
    nic.sim().WithChip(
        [&](kvsim::Chip& chip) { return chip.Poke(kvsim::Space::kUsb, 0xC050, ids); });
    // The items are set straight in the table, with no CFG file read.
    const ItemTable cfg = EfuseCfgItems(context->Efuse);
    if (c.cfgVid) {
      KeepItemWord(*FindItem(cfg, ItemId::Vid), *c.cfgVid);
    }
    if (c.cfgPid) {
      KeepItemWord(*FindItem(cfg, ItemId::Pid), *c.cfgPid);
    }
    StdoutCapture console;
    ASSERT_EQ(PatchEfuse(context, &nic.adapter(), false), 0u) << nic.Log();
    // PatchEfuse returns 0 whether or not the record goes, so only the fuses tell the outcomes
    // apart: four 0x00 bytes when it was burnt out, the unchanged record otherwise.
    EXPECT_EQ(nic.Fuses(0, record.size()), c.burntOut ? Bytes(record.size(), 0x00) : record);
  }
}

}  // namespace KV_UNITY_ID
