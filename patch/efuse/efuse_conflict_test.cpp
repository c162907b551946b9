/*
 * Runs ClearEfuseConflict on an emulated chip and compares the fuse bytes with what should be
 * left. Each test sets the fuses, builds the item tables and then prepares one item, because the
 * function acts on the item's Valid and Changed flags.
 */
#include "patch/efuse/efuse_conflict.h"

#include <gtest/gtest.h>

#include <vector>

#include "patch/base/efuse_items.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_nic_items.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

// NO_REMOTE_WAKEUP turned off on chip code 7: the PLA 0xCD00 patch goes, then the old
// remote wake-up record; other records stay.
TEST(ClearEfuseConflict, RemoteWakeupOffVoidsThePatchAndTheOldRecord) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  IoRequest* context = nic.context();
  // ConflictOf takes the USB address from the same RegMap entry, so the second record matches
  // whatever value the map holds.
  const uint16_t wake = context->RegMap[6];
  const std::vector<uint8_t> content = {0x20,
                                        0xCD,
                                        0x00,
                                        0x01,  // PLA 0xCD00 patch
                                        0x40,
                                        static_cast<uint8_t>(wake >> 8),
                                        static_cast<uint8_t>(wake),
                                        0x09,  // remote wake-up on
                                        0x40,
                                        0xD8,
                                        0x42,
                                        0x20};  // MDISWAP: stays
  nic.SetFuses(0, content);
  StdoutCapture console;
  InitEfuseItemTables(context);
  ConfigItem& item = *FindItem(EfuseCfgItems(context->Efuse), ItemId::NoRemoteWakeup);
  // A value of 0 means off, which is what adds the PLA 0xCD00 clear to the USB one.
  KeepItemByte(item, 0);
  item.Changed = 1;
  EXPECT_EQ(ClearEfuseConflict(context, &nic.adapter()), 0u) << nic.Log();
  // Two 4-byte records turn into eight 0x00 bytes; the third stays at offset 8, since voiding
  // moves nothing.
  std::vector<uint8_t> expected(8, 0x00);
  expected.insert(expected.end(), {0x40, 0xD8, 0x42, 0x20});
  EXPECT_EQ(nic.Fuses(0, content.size()), expected);
  EXPECT_NE(nic.Log().find(" Clear Efuse: NO_REMOTE_WAKEUP\n"), std::string::npos);
}

// An item that supersedes nothing, or one not changed, voids nothing.
TEST(ClearEfuseConflict, UnchangedItemVoidsNothing) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  IoRequest* context = nic.context();
  // This PLA 0xE83C record is the one a changed EepromEn item would void, so it survives here only
  // because Changed is not set.
  nic.SetFuses(0, {0x20, 0xE8, 0x3C, 0x17});
  StdoutCapture console;
  InitEfuseItemTables(context);
  KeepItemByte(*FindItem(EfuseCfgItems(context->Efuse), ItemId::EepromEn), 0);
  const std::vector<uint8_t> before = nic.Fuses();
  EXPECT_EQ(ClearEfuseConflict(context, &nic.adapter()), 0u);
  EXPECT_EQ(nic.Fuses(), before);
}

}  // namespace KV_UNITY_ID
