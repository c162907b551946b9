/*
 * Checks that eFuse items reach the EEPROM's CFG table and that the right node ID wins. Each case
 * sets up a simulated adapter with one node ID in the EEPROM and, if wanted, another in the eFuse.
 * Both are parsed through the regular readers, and only then is the table filled and inspected.
 */
#include "patch/eeprom/eeprom_from_efuse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "patch/base/eeprom_items.h"
#include "patch/device/config_gates.h"
#include "patch/efuse/efuse_nic_items.h"
#include "patch/flows/pg_eeprom.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// The two node IDs differ in several bytes, so the result shows which source was used.
const Bytes kEepromNodeId = {0x02, 0x5A, 0x11, 0x00, 0x00, 0x10};
const Bytes kEfuseNodeId = {0x02, 0x4B, 0x56, 0x00, 0x00, 0x20};

struct NodeIdCase {
  const char* name;
  bool macUnchanged;  // /manchg
  bool efuseHoldsNodeId;
  const Bytes* expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const NodeIdCase& c, std::ostream* out) {
  *out << c.name;
}

class EepromFromEfuse : public ::testing::TestWithParam<NodeIdCase> {};

// The eFuse's items go to the EEPROM's table; the node ID is the eFuse's, or the EEPROM's own
// with /manchg or when the eFuse has none (the erase before the write must not lose it).
TEST_P(EepromFromEfuse, CopiesTheItemsAndKeepsANodeId) {
  const NodeIdCase& c = GetParam();
  EepromNic nic("chip=KVL3330AM,eeprom=93c56", PG_TARGET_EEPROM);
  nic.UseType(EEPROM_93C56, 256);
  nic.context()->Flags.MacUnchanged = c.macUnchanged ? 1 : 0;
  Bytes image(256, 0xFF);
  // Bytes 2 to 7 are kEepromNodeId, behind the two-byte identification code.
  const Bytes head = {0x29, 0x81, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x10};
  std::copy(head.begin(), head.end(), image.begin());
  nic.SetImage(image);
  nic.sim().WithMedia([&](kvsim::AdapterMedia& m) {
    Bytes records = {0x40, 0xD8, 0x42, 0x20};  // MDISWAP
    if (c.efuseHoldsNodeId) {
      // The last six bytes equal kEfuseNodeId; the three before them are the record's head.
      records.insert(records.end(), {0x25, 0xC0, 0x00, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x20});
    }
    std::copy(records.begin(), records.end(), m[kvsim::Medium::kEfuse].bytes().begin());
    return 0;
  });
  IoRequest* context = nic.context();
  {
    StdoutCapture quiet;
    PLAConfigEnable(context, nic.adapter());
    InitEfuseItemTables(context);
    // Both parses are asserted, since a failed one would leave a table empty and make the checks
    // below meaningless.
    ASSERT_EQ(SetEFuseTableFromNic(context, nic.adapter()), 0u) << nic.Log();
    PLAConfigDisable(context, nic.adapter());
    ASSERT_EQ(SetEepromOtpTable(context, nic.adapter()), 0u) << nic.Log();
    EXPECT_EQ(SetEepromTableFromEfuse(context, nic.adapter()), 0u);
  }
  const ItemTable cfg = EepromCfgItems(context->Eeprom);
  const ConfigItem* node = FindItem(cfg, ItemId::NodeId);
  ASSERT_EQ(node->Valid, 1u);
  EXPECT_EQ(Bytes(node->Data.begin(), node->Data.begin() + node->DataLength), *c.expected);
  // Holds in all three cases: the choice of node ID must not affect how the other items are
  // copied.
  EXPECT_TRUE(ItemPresent(cfg, ItemId::MdiSwap));
}

// The case names become part of the test names, which GoogleTest limits to letters, digits and
// underscores, so they contain no spaces.
INSTANTIATE_TEST_SUITE_P(Sources, EepromFromEfuse,
                         ::testing::Values(NodeIdCase{"FromTheEfuse", false, true, &kEfuseNodeId},
                                           NodeIdCase{"KeptWithManchg", true, true, &kEepromNodeId},
                                           NodeIdCase{"KeptWhenTheEfuseHasNone", false, false,
                                                      &kEepromNodeId}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
