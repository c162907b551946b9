// Self-check of the flash part table against the parts' datasheet facts: what each part
// answers to 0x9F and how large it is.
#include "diaglib/sim/catalog/media_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "diaglib/sim/catalog/flash_interface.h"

namespace kvsim {
namespace KV_UNITY_ID {

// One expected row, written down separately from the catalog so that a slip in either shows up as
// a mismatch.
struct PartFacts {
  const char* name;
  // In the order manufacturer, memory type, capacity.
  uint8_t id[3];
  // Kilobytes here, while the catalog counts 4 KB sectors, so a size is checked across two units.
  uint32_t size_kb;
  uint8_t quirks;
};

// clang-format off
constexpr PartFacts kFacts[] = {
  {"S25FL204K", {0x01, 0x40, 0x13}, 512, 0},   {"S25FL208K", {0x01, 0x40, 0x14}, 1024, 0},
  {"S25FL216K", {0x01, 0x40, 0x15}, 2048, 0},  {"XT25F08B", {0x0B, 0x40, 0x14}, 1024, 0},
  {"XT25F16B", {0x0B, 0x40, 0x15}, 2048, 0},
  {"EN25QH16/EN25QH16B", {0x1C, 0x70, 0x15}, 2048, 0},
  {"AT26DF081A", {0x1F, 0x45, 0x01}, 1024, kFlashProtectGlobal},
  {"M25P40", {0x20, 0x20, 0x13}, 512, kFlashNoSectorErase | kFlashNoChipErase60},
  {"M25PX80", {0x20, 0x71, 0x14}, 1024, 0},    {"M25PX16", {0x20, 0x71, 0x15}, 2048, 0},
  {"MD25D80", {0x51, 0x40, 0x14}, 1024, 0},    {"MD25D16", {0x51, 0x40, 0x15}, 2048, 0},
  {"BH25D80A", {0x68, 0x40, 0x14}, 1024, 0},   {"BH25D16A", {0x68, 0x40, 0x15}, 2048, 0},
  {"P25Q80H", {0x85, 0x60, 0x14}, 1024, 0},    {"P25Q16H", {0x85, 0x60, 0x15}, 2048, 0},
  {"FMF2504", {0xA1, 0x31, 0x13}, 512, 0},     {"FM25Q08A", {0xA1, 0x40, 0x14}, 1024, 0},
  {"SST25VF080B", {0xBF, 0x25, 0x8E}, 1024, kFlashByteProgram | kFlashProtectBits},
  {"MX25L4006E", {0xC2, 0x20, 0x13}, 512, 0},  {"MX25L8006E", {0xC2, 0x20, 0x14}, 1024, 0},
  {"MX25L1606E", {0xC2, 0x20, 0x15}, 2048, 0}, {"MX25L3205D", {0xC2, 0x20, 0x16}, 4096, 0},
  {"MX25L6405D", {0xC2, 0x20, 0x17}, 8192, 0}, {"MX25L12833F", {0xC2, 0x20, 0x18}, 16384, 0},
  {"MX25V1635F", {0xC2, 0x23, 0x15}, 2048, 0}, {"MX25L3236D", {0xC2, 0x5E, 0x16}, 4096, 0},
  {"GD25Q80B", {0xC8, 0x40, 0x14}, 1024, 0},   {"GD25Q16B", {0xC8, 0x40, 0x15}, 2048, 0},
  {"GD25Q32B", {0xC8, 0x40, 0x16}, 4096, 0},   {"BY25Q16A", {0xE0, 0x40, 0x15}, 2048, 0},
  {"W25X40CV", {0xEF, 0x30, 0x13}, 512, 0},    {"W25X80A", {0xEF, 0x30, 0x14}, 1024, 0},
  {"W25X16", {0xEF, 0x30, 0x15}, 2048, 0},     {"W25Q40BV", {0xEF, 0x40, 0x13}, 512, 0},
  {"W25Q80BV", {0xEF, 0x40, 0x14}, 1024, 0},
  {"W25Q16CV/W25Q16JV", {0xEF, 0x40, 0x15}, 2048, 0},
  {"W25Q32BV", {0xEF, 0x40, 0x16}, 4096, 0},   {"Pm25LQ032C", {0x7F, 0x9D, 0x46}, 4096, 0},
};
// clang-format on

TEST(FlashPartTable, EveryPartFollowsItsDatasheetFacts) {
  for (const PartFacts& f : kFacts) {
    SCOPED_TRACE(f.name);
    const FlashPart* part = FindFlashPart(f.name);
    // Stops the test on a missing part, because the lines below dereference the pointer.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->manufacturer, f.id[0]);
    EXPECT_EQ(part->memory_type, f.id[1]);
    EXPECT_EQ(part->capacity, f.id[2]);
    // For W25Q80BV both sides come to 1048576: 256 sectors of 4096 bytes against 1024 KB.
    EXPECT_EQ(part->Size(), f.size_kb * 1024);
    EXPECT_EQ(part->quirks, f.quirks);
  }
}

TEST(FlashPartTable, NamesAndAnswersAreUniqueAndSizesWhole) {
  std::set<std::string> names;
  std::set<uint32_t> answers;
  for (const FlashPart& part : FlashParts()) {
    SCOPED_TRACE(part.name);
    // Names are compared in lower case because the lookup ignores case: of two rows differing only
    // in case, the second could never be found.
    std::string lower = part.name;
    for (char& ch : lower) {
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // insert() reports false in `second` when the value was already there, which is how a
    // duplicate fails the test.
    EXPECT_TRUE(names.insert(lower).second);
    EXPECT_TRUE(
        answers.insert((part.manufacturer << 16) | (part.memory_type << 8) | part.capacity).second);
    // Whole 64 KB blocks and a power of two: the part's address wrap needs it.
    EXPECT_EQ(part.sectors % 16, 0u);
    // A power of two shares no bit with the number below it: 0x100000 & 0x0FFFFF is 0, whereas
    // 0x180000 & 0x17FFFF leaves 0x100000.
    EXPECT_EQ(part.Size() & (part.Size() - 1), 0u);
  }
  // Every datasheet part and one that no table knows.
  EXPECT_EQ(FlashParts().size(), std::size(kFacts) + 1);
  // The odd row out must differ from every listed part in its manufacturer byte alone, a stricter
  // demand than the unique three-byte answers checked above.
  const FlashPart* unknown = FindFlashPart("unknown");
  ASSERT_NE(unknown, nullptr);
  for (const PartFacts& f : kFacts) {
    EXPECT_NE(f.id[0], unknown->manufacturer) << f.name;
  }
}

// Checks picked revisions against literal values first, then checks rules that must hold for every
// row of the interface table.
TEST(FlashInterfaceTable, GenerationsBuffersAndReadBasesByFamily) {
  struct Case {
    int ic_code;
    uint16_t flag_a;
    uint8_t mode;
    uint16_t buffer_a;
    uint16_t read_base;
  };
  // The flag register changes at generation 3 but the mode already at generation 2, so IC code 9
  // (generation 2) pairs 0xD390 with mode 3. IC code 12 has generation 0 and falls on the low side
  // of both limits.
  const Case cases[] = {
      {3, 0xD390, 2, 0x6000, 0xC800},  {5, 0xD390, 2, 0x6000, 0xC800},
      {7, 0xD390, 2, 0x6000, 0xC000},  {9, 0xD390, 3, 0x6000, 0xC000},
      {10, 0xD380, 3, 0x6000, 0xC000}, {12, 0xD390, 2, 0x0000, 0x0000},
      {14, 0xD380, 3, 0x2000, 0xC000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ic_code);
    const FlashInterface* fi = FindFlashInterface(c.ic_code);
    ASSERT_NE(fi, nullptr);
    EXPECT_EQ(CommandFlagA(*fi), c.flag_a);
    EXPECT_EQ(CommandMode(*fi), c.mode);
    EXPECT_EQ(fi->command_buffer_a, c.buffer_a);
    EXPECT_EQ(fi->read_base, c.read_base);
  }
  for (const FlashInterface& fi : FlashInterfaces()) {
    // The extra enable bit goes with generation 3 and up, so a new row has to set both fields in
    // step.
    EXPECT_EQ(fi.extra_enable, fi.generation >= 3) << fi.ic_code;
    // The addresses are promoted to int before subtracting. Buffer B lies 0x1000 above A, as in
    // 0x3000 - 0x2000, except in generation 0, where both share one address.
    EXPECT_EQ(fi.command_buffer_b - fi.command_buffer_a, fi.generation == 0 ? 0 : 0x1000)
        << fi.ic_code;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
