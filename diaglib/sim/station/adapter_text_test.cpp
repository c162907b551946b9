/*
 * Tests the adapter text through its two public functions, ParseAdapterSpec and AdapterSpecHelp.
 * The cases run from product defaults through overrides and the effect of the ordinal to refused
 * texts and their messages. Expected values come from the real product and flash catalogs, so a
 * change there can fail these tests without any change to the parser.
 */
#include "diaglib/sim/station/adapter_text.h"

#include <gtest/gtest.h>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "kvldiag.h"

namespace kvsim {
namespace KV_UNITY_ID {

// A chip may be given by number or by name in any letter case. The ic=6 row shows that an override
// changes its own field and leaves the product's USB ID alone. The flash rows expect the catalog's
// spelling, not the one typed.
TEST(AdapterSpec, ChipByCompactNameOrNumberWithProductDefaults) {
  struct Case {
    const char* spec;
    int product;
    int ic_code;
    uint16_t pid;
    const char* flash;
  };
  const Case cases[] = {
      {"chip=KVL3330vBseries", 8, 8, 0x3330, "none"},
      {"chip=kvl3330vbSERIES", 8, 8, 0x3330, "none"},
      {"chip=28", 28, 14, 0x3000, "none"},
      {"chip=J2500U", 28, 14, 0x3000, "none"},
      {"chip=KVL3310B", 5, 5, 0x3050, "none"},
      {"chip=KVL3480EPU", 26, 12, 0x3480, "W25Q16CV/W25Q16JV"},
      {"chip=KVL3330vA,ic=6", 7, 6, 0x3330, "none"},
      {"chip=KVL3360,flash=sst25vf080b", 27, 14, 0x3360, "SST25VF080B"},
      {"chip=KVL3330vA,flash=UNKNOWN", 7, 7, 0x3330, "unknown"},
  };
  for (const Case& c : cases) {
    AdapterSetup s;
    std::string error;
    // Stops at the first row that does not parse, because the checks below would only compare an
    // unfilled setup.
    ASSERT_TRUE(ParseAdapterSpec(c.spec, 0, &s, &error)) << c.spec << ": " << error;
    EXPECT_EQ(s.desc.product, c.product) << c.spec;
    EXPECT_EQ(s.desc.ic_code, c.ic_code) << c.spec;
    EXPECT_EQ(s.desc.pid, c.pid) << c.spec;
    EXPECT_EQ(s.desc.vid, kVendorUsbId) << c.spec;
    EXPECT_EQ(s.desc.flash, c.flash) << c.spec;
  }
}

// Gives many keys at once, so that a setter writing to the wrong field shows up. The IDs are given
// once without and once with the 0x prefix, and both must be read as hexadecimal.
TEST(AdapterSpec, HostFactsAndPartsOverrideDefaults) {
  AdapterSetup s;
  std::string error;
  ASSERT_TRUE(ParseAdapterSpec(
      "chip=KVL3330BvB,eeprom=93C56,flash=mx25l8006e,hub=2,port=7,mac=00112233aabb,vid=3d94,"
      "pid=0x6c2e,bcd=3100,driver=none,kind=3,suspend=1,link=1,desc=Dock NIC,lot=AB12CD,"
      "maxlen=64,tested=es,pkg=3",
      4, &s, &error))
      << error;
  const AdapterDesc& d = s.desc;
  EXPECT_EQ(d.eeprom, "93c56");
  EXPECT_EQ(d.flash, "MX25L8006E");
  EXPECT_EQ(d.hub, 2);
  EXPECT_EQ(d.port, 7);
  EXPECT_EQ(d.mac, (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0xAA, 0xBB}));
  EXPECT_EQ(d.vid, 0x3D94);
  EXPECT_EQ(d.pid, 0x6C2E);
  // "none" must leave the optional empty rather than store a zero version.
  EXPECT_FALSE(d.driver_version.has_value());
  EXPECT_EQ(d.device_kind, 3);
  EXPECT_EQ(s.selective_suspend, "1");
  EXPECT_TRUE(d.cable_plugged);
  // The space survives because only commas separate pairs.
  EXPECT_EQ(d.description, "Dock NIC");
  EXPECT_EQ(d.lot_code, "AB12CD");
  EXPECT_EQ(d.max_transfer, 64);
  EXPECT_EQ(d.test_mark, TestMark::kEngineeringSample);
  EXPECT_EQ(d.packaging, 3);
  // The device path and instance ID follow the IDs and the MAC.
  EXPECT_EQ(d.instance_id, "USB\\VID_3D94&PID_6C2E\\00112233AABB");
  // The path carries the same IDs in lower case. The match ends at the brace, so what follows it
  // is not tested here.
  EXPECT_NE(d.device_path.find("vid_3d94&pid_6c2e#00112233aabb#{"), std::string::npos);
}

// The same text at ordinals 0 and 2 must give different identities, so that two adapters described
// alike can be told apart.
TEST(AdapterSpec, DefaultsDependOnPlaceInStation) {
  AdapterSetup first;
  AdapterSetup third;
  std::string error;
  ASSERT_TRUE(ParseAdapterSpec("chip=KVL3360", 0, &first, &error));
  ASSERT_TRUE(ParseAdapterSpec("chip=KVL3360", 2, &third, &error));
  EXPECT_NE(first.desc.mac, third.desc.mac);
  EXPECT_NE(first.desc.device_path, third.desc.device_path);
  EXPECT_NE(first.desc.instance_id, third.desc.instance_id);
  EXPECT_NE(first.desc.lot_code, third.desc.lot_code);
}

// Each row holds one mistake and a piece of the message it must produce. The rows reach each stage
// of ParseAdapterSpec: splitting, chip lookup, the key's own setter and the final validation.
TEST(AdapterSpec, BadSpecsSayWhatIsWrong) {
  struct Case {
    // A std::string rather than a pointer, because the first row is put together at run time.
    std::string spec;
    const char* message;
  };
  // The instance ID must reach the library's device record whole: the restart tool names the
  // adapter by it.
  const std::string longId(KVL_INSTANCE_ID_CHARS, 'A');
  // Limits are tested just outside their range: 65536 for a 16-bit hub number, and 0 and 4097 for
  // a transfer length of 1 to 4096. The rows for ic, pkg and lot hold values their setters accept,
  // so their messages come from ValidateAdapter.
  const Case cases[] = {
      {"chip=KVL3330vA,instance=" + longId, "instance_id: must be 1 to 195 printable ASCII"},
      {"", "\"\" is not key=value"},
      {"hub=1", "chip= is required"},
      {"chip=KVL9999", "unknown chip \"KVL9999\""},
      {"chip=30", "unknown chip \"30\""},
      {"chip=0", "unknown chip \"0\""},
      {"chip=KVL3330vA,colour=red", "unknown key \"colour\""},
      {"chip=KVL3330vA,hub", "\"hub\" is not key=value"},
      {"chip=KVL3330vA,,hub=1", "\"\" is not key=value"},
      {"chip=KVL3330vA,hub=1,hub=2", "key \"hub\" given twice"},
      {"chip=KVL3330vA,hub=65536", "bad value \"65536\" for hub="},
      {"chip=KVL3330vA,mac=0011223344", "bad value \"0011223344\" for mac="},
      {"chip=KVL3330vA,mac=00112233445G", "bad value \"00112233445G\" for mac="},
      {"chip=KVL3330vA,eeprom=24c02", "bad value \"24c02\" for eeprom="},
      {"chip=KVL3330vA,flash=W25Q64", "bad value \"W25Q64\" for flash="},
      {"chip=KVL3330vA,vid=12345", "bad value \"12345\" for vid="},
      {"chip=KVL3330vA,driver=0xZZ", "bad value \"0xZZ\" for driver="},
      {"chip=KVL3330vA,tested=maybe", "bad value \"maybe\" for tested="},
      {"chip=KVL3330vA,maxlen=0", "bad value \"0\" for maxlen="},
      {"chip=KVL3330vA,maxlen=4097", "bad value \"4097\" for maxlen="},
      {"chip=KVL3330vA,link=yes", "bad value \"yes\" for link="},
      {"chip=KVL3330vA,ic=8", "ic_code: KVL3330vA has no IC code 8"},
      {"chip=KVL3320B,pkg=4", "packaging: KVL3320B has no packaging version 4"},
      {"chip=KVL3480EPU,eeprom=93c46", "eeprom: KVL3480EPU has no EEPROM interface"},
      {"chip=KVL3320BPU,flash=W25Q80BV", "flash: KVL3320BPU has no flash interface"},
      {"chip=KVL3330vA,lot=ABC", "lot_code: must be 6 printable ASCII characters"},
  };
  for (const Case& c : cases) {
    AdapterSetup s;
    std::string error;
    // Expectations rather than assertions, so one wrong message does not hide the rows after it.
    EXPECT_FALSE(ParseAdapterSpec(c.spec, 0, &s, &error)) << c.spec;
    // Looks for a part of the message, which leaves the list of valid values after "hub=" free to
    // change.
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.spec << ": got \"" << error << "\", expected \"" << c.message << "\"";
  }
}

TEST(AdapterSpec, HelpListsEveryKeyAndEveryChip) {
  const std::string help = AdapterSpecHelp();
  for (const char* key : {"chip", "eeprom", "flash", "hub", "port", "mac", "driver", "bcd", "kind",
                          "tested", "suspend", "link"}) {
    // The two leading spaces and the one behind tie the match to a key's own column, so that a
    // word inside a description is not taken for the key.
    EXPECT_NE(help.find("  " + std::string(key) + " "), std::string::npos) << key;
  }
  for (const ProductModel& product : Products()) {
    // The newline ties the match to the end of a name, so a longer name that begins the same does
    // not count.
    EXPECT_NE(help.find(CompactName(product) + "\n"), std::string::npos) << product.name;
  }
  EXPECT_NE(help.find("W25Q16CV/W25Q16JV"), std::string::npos);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
