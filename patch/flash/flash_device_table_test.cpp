/*
 * Checks the flash device table, the two lookups on it (FindFlashDevice by the three answer bytes,
 * FindIdentifiedFlashDevice by the two stored values) and ClassifyFlash, which turns the answer
 * bytes into those stored values. The plain tests walk the rows of FlashDeviceRows(), the
 * parameterized ones run fixed identifications with the expected part. The two case lists share
 * several identifications, so what ClassifyFlash must store for an answer is also what the lookup
 * by stored values is tested with.
 */
#include "patch/flash/flash_device_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "patch/flash/flash_info.h"

namespace KV_UNITY_ID {

// Self-check of the table: geometry consistent, one name per manufacturer, no row hidden
// behind another, every row found by its own identification, and a part with two rows the same
// in both.
TEST(FlashDeviceTable, RowsAreConsistent) {
  std::set<std::pair<uint8_t, uint16_t>> seen;
  // The ISSI row is put in by hand, so it counts as a part, and a table row of the same name would
  // be compared with it.
  std::map<std::string, const FlashDeviceRow*> parts{{kIssiPm25lq032c.FlashId, &kIssiPm25lq032c}};
  for (const FlashDeviceRow& row : FlashDeviceRows()) {
    SCOPED_TRACE(row.FlashId);
    EXPECT_EQ(row.Sectors, row.Blocks * kSectorsPerBlock);
    EXPECT_TRUE(row.Blocks == 8 || row.Blocks == 16 || row.Blocks == 32 || row.Blocks == 64 ||
                row.Blocks == 128 || row.Blocks == 256);
    EXPECT_GT(std::strlen(row.FlashId), 0u);
    EXPECT_STREQ(FlashMakerName(row.Manufacturer), row.MakerName);
    // insert reports false for a manufacturer and device pair already seen; such a second row
    // could not be told from the first by its identification.
    EXPECT_TRUE(seen.insert({row.Manufacturer, row.DeviceId}).second);
    // DeviceId holds the memory type in its high byte and the capacity in its low byte: 0x4016
    // splits into 0x40 and 0x16, the form FindFlashDevice takes.
    const auto type = static_cast<uint8_t>(row.DeviceId >> 8);
    const auto capacity = static_cast<uint8_t>(row.DeviceId);
    // Addresses are compared, not contents, so both lookups must return the very row of the table
    // and not an equal copy.
    EXPECT_EQ(FindFlashDevice(row.Manufacturer, type, capacity), &row);
    EXPECT_EQ(FindIdentifiedFlashDevice(row.Manufacturer, row.DeviceId), &row);
    // emplace keeps the first row when the name is already there, so a later row of the same part
    // is compared with the first one.
    const auto [it, added] = parts.emplace(row.FlashId, &row);
    if (!added) {
      EXPECT_EQ(it->second->Manufacturer, row.Manufacturer);
      EXPECT_EQ(it->second->Sectors, row.Sectors);
      EXPECT_EQ(it->second->NoSectorErase, row.NoSectorErase);
      EXPECT_EQ(it->second->PowerUp, row.PowerUp);
      EXPECT_EQ(it->second->Programming, row.Programming);
    }
  }
  EXPECT_EQ(parts.size(), 39u);  // the parts of the device table
}

// The parts that depart from the plain command set at the station, as their datasheets give it.
TEST(FlashDeviceTable, OnlyTheAtmelAndSstPartsPowerUpProtected) {
  const std::map<std::string, FlashPowerUpProtection> protectedParts{
      {"AT26DF081A", FlashPowerUpProtection::kAllSectors},
      {"SST25VF080B", FlashPowerUpProtection::kBlockProtectBits}};
  for (const FlashDeviceRow& row : FlashDeviceRows()) {
    const auto it = protectedParts.find(row.FlashId);
    EXPECT_EQ(row.PowerUp, it == protectedParts.end() ? FlashPowerUpProtection::kNone : it->second)
        << row.FlashId;
    // Compares two truth values, so it fails both when the SST part is not programmed in single
    // bytes and when another part is. The std::string makes this a comparison of text, not of
    // pointers.
    EXPECT_EQ(row.Programming == FlashProgramming::kSingleBytes,
              std::string(row.FlashId) == "SST25VF080B")
        << row.FlashId;
  }
}

struct StoredIdCase {
  const char* name;
  uint16_t manufacturerValue;
  uint16_t deviceValue;
  const char* flashId;  // null: no row
};

// GoogleTest finds this through the namespace of the type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const StoredIdCase& c, std::ostream* out) {
  *out << c.name;
}

class FindIdentifiedFlashDeviceTest : public ::testing::TestWithParam<StoredIdCase> {};

// The stored values of an identification lead back to the row ClassifyFlash found.
TEST_P(FindIdentifiedFlashDeviceTest, FindsTheRowOfTheStoredValues) {
  const StoredIdCase& c = GetParam();
  const FlashDeviceRow* row = FindIdentifiedFlashDevice(c.manufacturerValue, c.deviceValue);
  if (c.flashId == nullptr) {
    EXPECT_EQ(row, nullptr);
  } else {
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->FlashId, c.flashId);
  }
}

// The two SST values 0x258E and 0x8E5A must both lead to SST25VF080B, and the ISSI device value is
// the capacity byte alone, 0x46. The last argument names each test after its name field, which
// GoogleTest requires to be unique within the suite and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, FindIdentifiedFlashDeviceTest,
    ::testing::Values(StoredIdCase{"TableDevice", 0xEF, 0x4016, "W25Q32BV"},
                      StoredIdCase{"SstRealAnswer", 0xBF, 0x258E, "SST25VF080B"},
                      StoredIdCase{"SstTableRule", 0xBF, 0x8E5A, "SST25VF080B"},
                      StoredIdCase{"Issi", 0x9D7F, 0x46, "Pm25LQ032C"},
                      StoredIdCase{"IssiUnknownCapacity", 0x9D7F, 0x47, nullptr},
                      StoredIdCase{"UnknownManufacturer", 0x405A, 0x14, nullptr},
                      StoredIdCase{"UnknownDevice", 0xEF, 0x4019, nullptr},
                      StoredIdCase{"NothingIdentified", 0, 0, nullptr}),
    [](const auto& info) { return info.param.name; });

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

void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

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

// The expected values follow two layouts. For a known one-byte manufacturer the device value is
// the type byte above the capacity: 0xEF, 0x40, 0x16 gives 0xEF and 0x4016. In the ISSI cases and
// those of unknown manufacturers the type byte moves above the manufacturer and the device value
// is the capacity alone: 0x7F, 0x9E, 0x46 gives 0x9E7F and 0x46.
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
        IdentityCase{"SstRealAnswer", 0xBF, 0x25, 0x8E, FlashIdentity::kTableDevice, "SST",
                     "SST25VF080B", 0xBF, 0x258E, 256},
        IdentityCase{"SstOtherType", 0xBF, 0x25, 0x8D, FlashIdentity::kUnknownDevice, "SST",
                     nullptr, 0xBF, 0x258D, 0},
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

}  // namespace KV_UNITY_ID
