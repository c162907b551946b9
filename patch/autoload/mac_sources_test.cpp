/*
 * Runs the MAC text and map readers on good and refused input and checks the result code, the node
 * ID, the console text and the eFuse images. The fixture writes each input to a file named in the
 * request, so the tests go through the same file loading as a real run. A last test checks the
 * accepted-address tables used by the eFuse record check.
 */
#include "patch/autoload/mac_sources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "patch/autoload/efuse_map_records.h"
#include "patch/autoload/map_text.h"
#include "patch/base/result_codes.h"
#include "tests/support/cfg_test_support.h"

namespace KV_UNITY_ID {

using NodeId = std::array<uint8_t, 6>;

TEST(ReadMacText, ValuesWithOrWithoutBlanks) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"02 C5 A1 68 00 01", true},       {"02C5A1680001", true},
      {"02\tc5\na1 68 00 01\r\n", true}, {"02 C5 A1 68 00 01 ignored rest", true},
      {"02 C5 A1 68 00", false},         {"02 C5 A1 68 00 ZZ", false},
  };
  for (const Case& c : cases) {
    NodeId nodeId{};
    EXPECT_EQ(ReadMacText(c.text, nodeId), c.ok) << c.text;
    // A refused text may leave some bytes set, so the array is compared only after success.
    if (c.ok) {
      EXPECT_EQ(nodeId, (NodeId{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01})) << c.text;
    }
  }
}

// The request keeps raw pointers into txtPath_ and mapPath_, so these are members and must not
// change after UseFiles, which has to run before FromText or FromMap.
class MacSourcesTest : public CfgReaderTest {
 protected:
  void UseFiles(const CfgChip& chip, uint32_t target) {
    UseChip(chip, target);
    txtPath_ = (dir_.Path() / "chip.txt").string();
    mapPath_ = (dir_.Path() / "chip.map").string();
    Context().TxtFileName = txtPath_.c_str();
    Context().MapFileName = mapPath_.c_str();
  }
  uint32_t FromText(const std::string& text) {
    dir_.Write("chip.txt", text);
    StdoutCapture capture;
    const uint32_t result = GetNodeIdFromFile(&Context());
    console_ = capture.Text();
    return result;
  }
  uint32_t FromMap(const std::string& text) {
    dir_.Write("chip.map", text);
    StdoutCapture capture;
    const uint32_t result = GetInfoFromMap(&Context(), adapter_);
    console_ = capture.Text();
    return result;
  }
  std::string txtPath_;
  std::string mapPath_;
};

TEST_F(MacSourcesTest, TextFile) {
  UseFiles(k3330vB, PG_TARGET_EEPROM);
  ASSERT_EQ(FromText("02C5A1680001\n"), 0u);
  EXPECT_EQ(Context().Values.NodeId, (NodeId{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}));
  EXPECT_EQ(FromText("02 C5 A1 68 00\n"), uint32_t{E_PG_FORMAT_MISMATCH});
  EXPECT_NE(Console().find("Error: Error file format."), std::string::npos);
  // FromText still writes chip.txt, but the request now names another path, so the open fails.
  Context().TxtFileName = "/nonexistent/chip.txt";
  EXPECT_EQ(FromText(""), uint32_t{E_PG_FILE_OPEN_ERROR});
}

TEST_F(MacSourcesTest, EepromMapNeedsAFullFirstBlock) {
  UseFiles(k3330vB, PG_TARGET_EEPROM);
  std::vector<uint8_t> image(256, 0xFF);
  const uint8_t head[] = {0x29, 0x81, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::copy(std::begin(head), std::end(head), image.begin());
  ASSERT_EQ(FromMap(FormatMapText(image, 0)), 0u) << Console();  // a 256-byte map is fine
  EXPECT_EQ(Context().Values.NodeId, (NodeId{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  // One value short of the 128 the EEPROM path reads.
  image.resize(127);
  EXPECT_EQ(FromMap(FormatMapText(image, 0)), uint32_t{E_PG_FORMAT_MISMATCH});
}

TEST_F(MacSourcesTest, EfuseMapRecordsAreChecked) {
  UseFiles(k3330vB, PG_TARGET_EFUSE);
  Context().Flags.MacFromMap = 1;
  std::vector<uint8_t> image(192, 0xFF);
  // Three bytes of header and six of node ID, then a four-byte record: 13 bytes in all, followed
  // by 0xFF. The walk therefore ends at 13, and the second record starts at index 9.
  const uint8_t good[] = {0x25, 0xC0, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // node ID
                          0x40, 0xD8, 0x42, 0x20};
  std::copy(std::begin(good), std::end(good), image.begin());
  ASSERT_EQ(FromMap(FormatMapText(image, 0)), 0u) << Console();
  EXPECT_EQ(Context().Values.NodeId, (NodeId{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(Context().Efuse.EfuseMapEndOfAutoload, sizeof good);
  EXPECT_EQ(Context().Efuse.EfuseImage[9], 0x40);

  // A UPHY 2.0 record first: refused, and the images stay as they were.
  Context().Efuse.EfuseImage.fill(0x5A);
  std::vector<uint8_t> bad(192, 0xFF);
  const uint8_t uphy[] = {0xA3, 0x55, 0x40, 0xD8, 0x42, 0x20};
  std::copy(std::begin(uphy), std::end(uphy), bad.begin());
  EXPECT_EQ(FromMap(FormatMapText(bad, 0)), uint32_t{E_PG_EFUSE_CONFIG});
  EXPECT_NE(Console().find("MAP Efuse(0000) = 0xA3"), std::string::npos) << Console();
  // 0x5A is a marker; had the refused map been stored, this byte would be 0xA3.
  EXPECT_EQ(Context().Efuse.EfuseImage[0], 0x5A);

  // The same map now passes: the refused record is stepped over and the walk reaches the first
  // 0xFF at position 6.
  Context().Flags.NoCheckContent = 1;
  ASSERT_EQ(FromMap(FormatMapText(bad, 0)), 0u);
  EXPECT_EQ(Context().Efuse.EfuseMapEndOfAutoload, sizeof uphy);
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

// A set drops duplicates, so equal sizes prove that no address is listed twice within a table. The
// kind must be an access record because the one-byte kinds carry no address.
TEST(EfuseMapAcceptedTables, TableSelfCheck) {
  for (const MapAcceptedAddresses& table : EfuseMapAcceptedTables()) {
    const std::set<uint16_t> unique(table.addresses.begin(), table.addresses.end());
    EXPECT_EQ(unique.size(), table.addresses.size());
    EXPECT_TRUE(IsAccessRecord(table.kind));
  }
}

}  // namespace KV_UNITY_ID
