/*
 * Runs the eFuse CFG writer and its byte estimate on a profiled test NIC. The writer cases prepare
 * the fuses, load the NIC table from them, place one changed item in the CFG table and then
 * compare result, log and fuses. The estimate cases need no fuse contents and compare one number
 * per chip. The order of the setup matters: the item tables are initialised before they are
 * filled, and the NIC table is read before the write, as the writer takes the held bytes from it.
 */
#include "patch/efuse/efuse_cfg_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/efuse_items.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_nic_items.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

// A 40-byte product descriptor: two records (32 + 8 data bytes) and 46 bytes of room.
std::vector<uint8_t> LongProduct() {
  // A USB string descriptor: the length byte, the type byte 0x03, then 19 characters of two bytes
  // each with the low byte first, which gives 2 + 38 = 40.
  std::vector<uint8_t> bytes{40, 0x03};
  for (size_t i = 0; i < 19; ++i) {
    bytes.insert(bytes.end(), {static_cast<uint8_t>('a' + i), 0});
  }
  return bytes;
}

// One item to write into prepared fuses. An empty `written` means the fuses must stay exactly as
// they were; otherwise just as many bytes as it lists are compared.
struct WriterCase {
  const char* name;
  std::vector<uint8_t> content;  // at the start of the main area
  size_t freeBytes;              // 0: as `content` leaves it; else fillers up to that much room
  ItemId item;
  std::vector<uint8_t> data;
  uint32_t result;
  const char* logText;
  std::vector<uint8_t> written;  // expected right behind the content; empty: nothing burnt
};

// Googletest finds this by its name and parameter type and prints the case name instead of a dump
// of the struct's bytes.
void PrintTo(const WriterCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteCfgToEfuseTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriteCfgToEfuseTest, WritesOnlyWhatIsMissingAndRefusesBeforeBurning) {
  const WriterCase& c = GetParam();
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  IoRequest* context = nic.context();
  nic.SetFuses(0, c.content);
  if (c.freeBytes != 0) {
    // The fillers leave exactly freeBytes up to the autoload end, which lets a case sit right on a
    // room limit.
    nic.FillTo(context->Efuse.EfuseAutoloadEnd - c.freeBytes);
  }
  StdoutCapture console;
  InitEfuseItemTables(context);
  // Loads what the fuses hold; without it the node-ID case would find no held bytes and burn all
  // six.
  ASSERT_EQ(SetEFuseTableFromNic(context, &nic.adapter()), 0u) << nic.Log();
  ConfigItem& item = *FindItem(EfuseCfgItems(context->Efuse), c.item);
  KeepItem(item, c.data);
  // The writer skips an item that is valid but not marked as changed, so the mark is set by hand.
  item.Changed = 1;
  // Taken after the content and the fillers are in, so the comparison sees nothing but what the
  // writer does.
  const std::vector<uint8_t> before = nic.Fuses();
  EXPECT_EQ(WriteCfgToEfuse(context, &nic.adapter()), c.result) << nic.Log();
  EXPECT_NE(nic.Log().find(c.logText), std::string::npos) << nic.Log();
  if (c.written.empty()) {
    EXPECT_EQ(nic.Fuses(), before);
  } else {
    // The spot where the first new record must begin: the end of the fillers if there are any,
    // else the end of the content.
    const size_t end =
        c.freeBytes != 0 ? context->Efuse.EfuseAutoloadEnd - c.freeBytes : c.content.size();
    EXPECT_EQ(nic.Fuses(end, c.written.size()), c.written);
  }
}

// A record of three header bytes and the first three bytes of the node ID used below. The
// remaining 00 00 10 must therefore land in a record of their own at 0xC003, three above this
// one's 0xC000.
const std::vector<uint8_t> kHeldThree = {0x22, 0xC0, 0x00, 0x02, 0x4B, 0x56};

// The limits are hit from both sides: one free byte fails the two-byte test at the start, and the
// 40-byte descriptor needs 40 + 6 = 46 bytes, so 45 are refused and 46 accepted. The accepted case
// compares just the first record's first byte. The switch case shows that off also burns a record,
// here with 0x03 at 0xB41E.
INSTANTIATE_TEST_SUITE_P(Items, WriteCfgToEfuseTest,
                         ::testing::Values(WriterCase{"NodeIdBehindTheHeldBytes",
                                                      kHeldThree,
                                                      0,
                                                      ItemId::NodeId,
                                                      {0x02, 0x4B, 0x56, 0x00, 0x00, 0x10},
                                                      0,
                                                      "Index = 3, StartIndex = 3 \n",
                                                      {0x22, 0xC0, 0x03, 0x00, 0x00, 0x10}},
                                           WriterCase{"GroupNodeIdBurnsNothing",
                                                      {},
                                                      0,
                                                      ItemId::NodeId,
                                                      {0x03, 0x4B, 0x56, 0x00, 0x00, 0x10},
                                                      E_PG_EFUSE_CONTENT_ERROR,
                                                      "Efuse CFG NODEID Error!!!\n",
                                                      {}},
                                           WriterCase{"NoRoomAtTheStart",
                                                      {},
                                                      1,
                                                      ItemId::MdiSwap,
                                                      {0x01},
                                                      E_PG_EFUSE_FULL,
                                                      "WrCFG Efuse is full!!!\n",
                                                      {}},
                                           WriterCase{
                                               "LongStringOneByteShort",
                                               {},
                                               45,
                                               ItemId::Product,
                                               LongProduct(),
                                               E_PG_EFUSE_FULL,
                                               "Write PRODUCT to EFuse failed! EFuse is Full.\n",
                                               {}},
                                           WriterCase{"LongStringInTwoRecords",
                                                      {},
                                                      46,
                                                      ItemId::Product,
                                                      LongProduct(),
                                                      0,
                                                      " Write PRODUCT to EFuse\n",
                                                      {0x5F}},
                                           WriterCase{"SwitchOffValue",
                                                      {},
                                                      0,
                                                      ItemId::DisableU2SusPhy,
                                                      {0x00},
                                                      0,
                                                      " Write DISABLE_U2SUSPHY to EFuse\n",
                                                      {0x40, 0xB4, 0x1E, 0x03}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The item has a value but its changed mark is left clear, so the run must succeed, leave the
// fuses alone and not even announce the item.
TEST(WriteCfgToEfuse, ItemNotChangedWritesNothing) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  IoRequest* context = nic.context();
  StdoutCapture console;
  InitEfuseItemTables(context);
  KeepItemByte(*FindItem(EfuseCfgItems(context->Efuse), ItemId::MdiSwap), 1);
  const std::vector<uint8_t> before = nic.Fuses();
  EXPECT_EQ(WriteCfgToEfuse(context, &nic.adapter()), 0u);
  EXPECT_EQ(nic.Fuses(), before);
  EXPECT_EQ(nic.Log().find("MDISWAP"), std::string::npos) << nic.Log();
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

// The same two items sized on one chip; `bytes` is the total the estimate must return.
struct EstimateCase {
  const char* name;
  const char* chip;
  uint32_t bytes;
};

void PrintTo(const EstimateCase& c, std::ostream* os) {
  *os << c.name;
}

class EstimateEfuseBytesTest : public ::testing::TestWithParam<EstimateCase> {};

// A six-byte node ID (9 bytes) and MDISWAP (4 bytes); DWORD chips round each up to whole
// DWORDs.
TEST_P(EstimateEfuseBytesTest, CountsEachChangedItemAsTheChipStoresIt) {
  const EstimateCase& c = GetParam();
  ProfiledEfuseNic nic(c.chip);
  IoRequest* context = nic.context();
  StdoutCapture console;
  InitEfuseItemTables(context);
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  ConfigItem& nodeId = *FindItem(cfg, ItemId::NodeId);
  // The NIC table is not loaded in this test, so no byte counts as held and the node ID is sized
  // in full.
  KeepItem(nodeId, std::vector<uint8_t>{0x02, 0x4B, 0x56, 0x00, 0x00, 0x10});
  nodeId.Changed = 1;
  ConfigItem& swap = *FindItem(cfg, ItemId::MdiSwap);
  KeepItemByte(swap, 1);
  swap.Changed = 1;
  EXPECT_EQ(EstimateEfuseBytes(context, &nic.adapter()), c.bytes);
}

// On the byte chip 9 + 4 = 13. On the DWORD chip the 9 becomes 12 and the 4 stays, giving 16,
// which is also what rounding the total of 13 would give.
INSTANTIATE_TEST_SUITE_P(Chips, EstimateEfuseBytesTest,
                         ::testing::Values(EstimateCase{"ByteChip", "chip=KVL3330vA,ic=7", 13},
                                           EstimateCase{"DwordChip", "chip=KVL3360", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
