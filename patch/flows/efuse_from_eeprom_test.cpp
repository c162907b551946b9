/*
 * Checks the copy rows against both item tables, then the choice of the node ID's source. The
 * parameterised test gives the EEPROM and the eFuse different node IDs, runs both parses in the
 * order the flow needs and looks at the resulting configuration table. No fuse is burnt here; the
 * table is the result.
 */
#include "patch/flows/efuse_from_eeprom.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/device/config_gates.h"
#include "patch/efuse/efuse_nic_items.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// Every row names an item both tables have, once.
TEST(EfuseFromEepromRows, NameItemsOfBothTablesOnce) {
  std::set<ItemId> seen;
  for (const CopyRow& row : EfuseFromEepromRows()) {
    SCOPED_TRACE(static_cast<int>(row.id));
    // CopiedOf stops at the first match, so a second row for the same item would never take
    // effect.
    EXPECT_TRUE(seen.insert(row.id).second);
    EXPECT_NE(ItemIndex(EepromItemRows(), row.id), kUnknownKeyword);
    EXPECT_NE(ItemIndex(EfuseItemRows(), row.id), kUnknownKeyword);
  }
}

using Bytes = std::vector<uint8_t>;

// The two IDs differ from their second byte on, so a value taken from the wrong medium cannot
// pass.
const Bytes kEepromNodeId = {0x02, 0x5A, 0x11, 0x00, 0x00, 0x10};
const Bytes kEfuseNodeId = {0x02, 0x4B, 0x56, 0x00, 0x00, 0x20};

struct NodeIdCase {
  const char* name;
  bool macUnchanged;  // /manchg
  bool efuseHoldsNodeId;
  const Bytes* expected;  // null: no node ID to burn
};

void PrintTo(const NodeIdCase& c, std::ostream* out) {
  *out << c.name;
}

class EfuseFromEepromNodeId : public ::testing::TestWithParam<NodeIdCase> {};

// The node ID to burn: the EEPROM's, or with /manchg the eFuse's own; an eFuse without one gets
// none (never a node ID of zeros).
TEST_P(EfuseFromEepromNodeId, TakesTheNodeIdFromTheRightMedium) {
  const NodeIdCase& c = GetParam();
  EepromNic nic("chip=KVL3330AM,eeprom=93c56", PG_TARGET_EFUSE);
  nic.UseType(EEPROM_93C56, 256);
  // SetEFuseTableFromEeprom refuses to run while Present is 0, so the test sets it by hand.
  nic.context()->Eeprom.Present = 1;
  nic.context()->Flags.MacUnchanged = c.macUnchanged ? 1 : 0;
  Bytes image(256, 0xFF);
  // The node ID sits at offset 2. The record behind it, address 0xD842 with the byte 0x20,
  // supplies the MDI swap item checked at the end.
  const Bytes head = {0x29, 0x81, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x10, 0x40, 0xD8, 0x42, 0x20};
  std::copy(head.begin(), head.end(), image.begin());
  nic.SetImage(image);
  // The eFuse record has six data bytes at address 0xC000. Without it the eFuse stays blank and
  // its parse yields no node ID.
  if (c.efuseHoldsNodeId) {
    nic.sim().WithMedia([](kvsim::AdapterMedia& m) {
      const Bytes record = {0x25, 0xC0, 0x00, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x20};
      std::copy(record.begin(), record.end(), m[kvsim::Medium::kEfuse].bytes().begin());
      return 0;
    });
  }
  IoRequest* context = nic.context();
  uint32_t result = 0;
  {
    StdoutCapture quiet;
    PLAConfigEnable(context, nic.adapter());
    InitEfuseItemTables(context);
    // The eFuse has to be parsed before the EEPROM copy, because with /manchg the node ID comes
    // from the table filled here.
    ASSERT_EQ(SetEFuseTableFromNic(context, nic.adapter()), 0u) << nic.Log();
    result = SetEFuseTableFromEeprom(context, nic.adapter());
    PLAConfigDisable(context, nic.adapter());
  }
  ASSERT_EQ(result, 0u) << nic.Log();
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  const ConfigItem* node = FindItem(cfg, ItemId::NodeId);
  if (c.expected == nullptr) {
    // The entry must be invalid, not merely zero, since a valid entry of zeros would be burnt as
    // an address.
    EXPECT_EQ(node->Valid, 0u);
  } else {
    ASSERT_EQ(node->Valid, 1u);
    EXPECT_EQ(Bytes(node->Data.begin(), node->Data.begin() + node->DataLength), *c.expected);
  }
  // This holds in all three cases: /manchg changes the source of the node ID only.
  EXPECT_TRUE(ItemPresent(cfg, ItemId::MdiSwap)) << "the EEPROM's items come along";
}

// In the last case the EEPROM does hold a node ID, which shows that it is not used as a
// substitute.
INSTANTIATE_TEST_SUITE_P(
    Sources, EfuseFromEepromNodeId,
    ::testing::Values(NodeIdCase{"FromTheEeprom", false, true, &kEepromNodeId},
                      NodeIdCase{"KeptFromTheEfuse", true, true, &kEfuseNodeId},
                      NodeIdCase{"NoneWhenTheEfuseHasNone", true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
