/*
 * Picks the register addresses of a chip in two steps: the first row that shares a family bit
 * supplies a full set, then overrides replace single entries according to the chip's descriptor
 * and serial number versions. The tables are constant, and the result is written into the context.
 */
#include "patch/base/register_map_table.h"

namespace {

// The search takes the first match, and the row with families 0 matches no bit, so it must stay
// last as the fallback.
constexpr RegisterMapRow kRegisterMapRows[] = {
    {FAMILY_3320,
     {0xC050, 0xC052, 0xC054, 0xC100, 0xC0DC, 0x0000, 0xD801, 0xC2E5, 0xE818},
     0x6000,
     0x7000},
    {FAMILY_3330,
     {0xC050, 0xC052, 0xC054, 0xC100, 0xC0DC, 0x0000, 0xD80A, 0xCFDB, 0xE818},
     0x6000,
     0x7000},
    {FAMILY_3360,
     {0xC008, 0xC00A, 0xC00C, 0xC430, 0xC400, 0xC4C0, 0xD80A, 0xCFDB, 0xD3A0},
     0x2000,
     0x3000},
    // The DASH chips keep their configuration in flash items: no autoload registers.
    {FAMILY_3480, {}, 0x0000, 0x0000},
    {0, {0xC008, 0xC00A, 0xC00C, 0xC430, 0xC400, 0x0000, 0x0000, 0x0000, 0xD3A0}, 0x2000, 0x3000},
};

// Compact string descriptors (version 2) live in their own register blocks.
bool DescriptorVersion2(const IoRequest& context) {
  return context.HwSuppDescVer == 2;
}

bool SerialNumberVersion2Or3(const IoRequest& context) {
  return context.HwSuppSnVer == 2 || context.HwSuppSnVer == 3;
}

bool SerialNumberVersion1(const IoRequest& context) {
  return context.HwSuppSnVer == 1;
}

// Applied in order, so a later match on the same entry would win. The two serial number conditions
// exclude each other.
constexpr RegisterMapOverride kRegisterMapOverrides[] = {
    {FAMILY_3330, REGMAP_PRODUCT_BLOCK, DescriptorVersion2, 0xC428},
    {FAMILY_3330, REGMAP_MANUFACTURER_BLOCK, DescriptorVersion2, 0xC3F8},
    {FAMILY_3330, REGMAP_SERIAL_NUMBER, SerialNumberVersion2Or3, 0xC4B8},
    {FAMILY_3330, REGMAP_SERIAL_NUMBER, SerialNumberVersion1, 0xC026},
};

}  // namespace

std::span<const RegisterMapRow> RegisterMapRows() {
  return kRegisterMapRows;
}

std::span<const RegisterMapOverride> RegisterMapOverrides() {
  return kRegisterMapOverrides;
}

const RegisterMapRow& FindRegisterMapRow(const IoRequest& context) {
  for (const RegisterMapRow& row : kRegisterMapRows) {
    if ((row.families & context.FamilyBits) != 0) {
      return row;
    }
  }
  return kRegisterMapRows[std::size(kRegisterMapRows) - 1];
}

void ApplyRegisterMap(IoRequest& context) {
  const RegisterMapRow& row = FindRegisterMapRow(context);
  context.RegMap = row.regMap;
  context.FlashCmdBufA = row.flashCmdBufA;
  context.FlashCmdBufB = row.flashCmdBufB;
  for (const RegisterMapOverride& change : kRegisterMapOverrides) {
    // Compares with the chosen row, not with the chip's own bits. A FAMILY_3330 chip with
    // HwSuppSnVer 3 gets 0xC4B8 as its serial number entry; with version 1 it gets 0xC026.
    if ((change.families & row.families) != 0 && change.when(context)) {
      context.RegMap[change.entry] = change.address;
    }
  }
}
