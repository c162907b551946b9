#include "patch/flash/flash_device_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "patch/flash/flash_info.h"

namespace {

// Self-check of the table: geometry consistent, one name per manufacturer, no row hidden
// behind another, every row found by its own identification.
TEST(FlashDeviceTable, RowsAreConsistent) {
  std::set<std::pair<uint8_t, uint16_t>> seen;
  for (const FlashDeviceRow& row : FlashDeviceRows()) {
    SCOPED_TRACE(row.FlashId);
    EXPECT_EQ(row.Sectors, row.Blocks * kSectorsPerBlock);
    EXPECT_TRUE(row.Blocks == 8 || row.Blocks == 16 || row.Blocks == 32 || row.Blocks == 64 ||
                row.Blocks == 128 || row.Blocks == 256);
    EXPECT_GT(std::strlen(row.FlashId), 0u);
    EXPECT_STREQ(FlashMakerName(row.Manufacturer), row.MakerName);
    EXPECT_TRUE(seen.insert({row.Manufacturer, row.DeviceId}).second);
    const auto type = static_cast<uint8_t>(row.DeviceId >> 8);
    const auto capacity = static_cast<uint8_t>(row.DeviceId);
    EXPECT_EQ(FindFlashDevice(row.Manufacturer, type, capacity), &row);
  }
  EXPECT_EQ(FlashDeviceRows().size() + 1, 39u);  // with the ISSI part looked up on its own
}

TEST(FlashDeviceTable, OnlyTheMicronM25P40LacksSectorErase) {
  for (const FlashDeviceRow& row : FlashDeviceRows()) {
    EXPECT_EQ(row.NoSectorErase, std::string(row.FlashId) == "M25P40") << row.FlashId;
  }
}

struct IdentityCase {
  const char* name;
  uint8_t manufacturer;
  uint8_t memoryType;
  uint8_t capacity;
  FlashIdentity::Kind kind;
  const char* maker;    // null: unknown manufacturer
  const char* flashId;  // null: no row
  uint16_t manufacturerValue;
  uint16_t deviceValue;
  uint32_t sectors;  // 0: no row
};

class ClassifyFlashTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ClassifyFlashTest, NamesThePartAndTheValuesStored) {
  const IdentityCase& c = GetParam();
  const FlashIdentity identity = ClassifyFlash(c.manufacturer, c.memoryType, c.capacity);
  EXPECT_EQ(identity.kind, c.kind);
  if (c.maker == nullptr) {
    EXPECT_EQ(identity.makerName, nullptr);
  } else {
    EXPECT_STREQ(identity.makerName, c.maker);
  }
  if (c.flashId == nullptr) {
    EXPECT_EQ(identity.row, nullptr);
  } else {
    ASSERT_NE(identity.row, nullptr);
    EXPECT_STREQ(identity.row->FlashId, c.flashId);
    EXPECT_EQ(identity.row->Sectors, c.sectors);
  }
  EXPECT_EQ(identity.manufacturerValue, c.manufacturerValue);
  EXPECT_EQ(identity.deviceValue, c.deviceValue);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClassifyFlashTest,
    ::testing::Values(
        IdentityCase{"W25Q32BV", 0xEF, 0x40, 0x16, FlashIdentity::kTableDevice, "Winbond",
                     "W25Q32BV", 0xEF, 0x4016, 1024},
        IdentityCase{"W25Q16", 0xEF, 0x40, 0x15, FlashIdentity::kTableDevice, "Winbond",
                     "W25Q16CV/W25Q16JV", 0xEF, 0x4015, 512},
        IdentityCase{"MakerKnownDeviceNot", 0xEF, 0x40, 0x19, FlashIdentity::kUnknownDevice,
                     "Winbond", nullptr, 0xEF, 0x4019, 0},
        IdentityCase{"SstAnyCapacity", 0xBF, 0x8E, 0x00, FlashIdentity::kTableDevice, "SST",
                     "SST25VF080B", 0xBF, 0x8E00, 256},
        IdentityCase{"SstOtherCapacity", 0xBF, 0x8E, 0x5A, FlashIdentity::kTableDevice, "SST",
                     "SST25VF080B", 0xBF, 0x8E5A, 256},
        IdentityCase{"SstOtherType", 0xBF, 0x25, 0x8E, FlashIdentity::kUnknownDevice, "SST",
                     nullptr, 0xBF, 0x258E, 0},
        IdentityCase{"GigaDeviceFirstCode", 0x51, 0x40, 0x15, FlashIdentity::kTableDevice,
                     "GigaDevice", "MD25D16", 0x51, 0x4015, 512},
        IdentityCase{"GigaDeviceSecondCode", 0xC8, 0x40, 0x15, FlashIdentity::kTableDevice,
                     "GigaDevice", "GD25Q16B", 0xC8, 0x4015, 512},
        IdentityCase{"Issi", 0x7F, 0x9D, 0x46, FlashIdentity::kTableDevice, "ISSI", "Pm25LQ032C",
                     0x9D7F, 0x46, 1024},
        IdentityCase{"IssiUnknownCapacity", 0x7F, 0x9D, 0x47, FlashIdentity::kUnknownDevice, "ISSI",
                     nullptr, 0x9D7F, 0x47, 0},
        IdentityCase{"ContinuationOtherMaker", 0x7F, 0x9E, 0x46,
                     FlashIdentity::kUnknownManufacturer, nullptr, nullptr, 0x9E7F, 0x46, 0},
        IdentityCase{"AllOnes", 0xFF, 0xFF, 0xFF, FlashIdentity::kUnknownManufacturer, nullptr,
                     nullptr, 0xFFFF, 0xFF, 0},
        IdentityCase{"AllZero", 0x00, 0x00, 0x00, FlashIdentity::kUnknownManufacturer, nullptr,
                     nullptr, 0, 0, 0}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

}  // namespace
