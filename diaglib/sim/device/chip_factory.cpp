#include "diaglib/sim/device/chip_factory.h"

#include <array>

#include "diaglib/sim/blocks/dash_items.h"
#include "diaglib/sim/blocks/efuse_byte_controller.h"
#include "diaglib/sim/blocks/efuse_dword_controller.h"
#include "diaglib/sim/blocks/fixed_registers.h"
#include "diaglib/sim/blocks/phy.h"
#include "diaglib/sim/blocks/phy_window.h"
#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/media_catalog.h"

namespace kvsim {
namespace {

struct PowerOnValue {
  Space space;
  uint16_t address;
  uint8_t width;
  uint32_t value;
};

// Power-management and LED registers as the chips come up (the values the tool restores when
// it leaves programming mode).
// clang-format off
constexpr std::array<PowerOnValue, 5> k3320PowerOn{{
  {Space::kPla, 0xE84C, 1, 0xC0},   {Space::kPla, 0xE0C0, 2, 0x4F07},
  {Space::kPla, 0xE0C2, 2, 0x0701}, {Space::kPla, 0xE022, 2, 0x000F},
  {Space::kPla, 0xDD90, 2, 0x0CFF},
}};
constexpr std::array<PowerOnValue, 6> k3330PowerOn{{
  {Space::kPla, 0xE84C, 1, 0x40},   {Space::kPla, 0xE0C0, 2, 0x0F87},
  {Space::kPla, 0xE0CA, 2, 0x8007}, {Space::kPla, 0xE0CC, 2, 0x0107},
  {Space::kPla, 0xE0CE, 2, 0x1939}, {Space::kPla, 0xDD90, 2, 0x0CFF},
}};
constexpr std::array<PowerOnValue, 3> k3360PowerOn{{
  {Space::kPla, 0xE0C0, 2, 0x4043}, {Space::kPla, 0xE0CA, 2, 0x8006},
  {Space::kPla, 0xE0CE, 2, 0x0040},
}};
// clang-format on

template <size_t N>
void SetPowerOn(Chip& chip, const std::array<PowerOnValue, N>& values) {
  for (const PowerOnValue& v : values) {
    RegisterSpace& space = chip.space(v.space);
    if (v.width == 1) {
      const uint8_t byte = static_cast<uint8_t>(v.value);
      space.SetPowerOn(v.address, std::span(&byte, 1));
    } else if (v.width == 2) {
      space.SetPowerOn16(v.address, static_cast<uint16_t>(v.value));
    } else {
      space.SetPowerOn32(v.address, v.value);
    }
  }
}

// USB descriptor registers and the node ID in the live address registers.
void SetIdentityPowerOn(Chip& chip, const AdapterDesc& desc, Family family) {
  RegisterSpace& usb = chip.space(Space::kUsb);
  const uint16_t ids = family == Family::k3360 ? 0xC008 : 0xC050;
  usb.SetPowerOn16(ids, desc.vid);
  usb.SetPowerOn16(ids + 2, desc.pid);
  usb.SetPowerOn16(ids + 4, desc.bcd_device);
  RegisterSpace& pla = chip.space(Space::kPla);
  pla.SetPowerOn(0xC000, desc.mac);
  pla.SetPowerOn(0xD000, desc.mac);
  switch (family) {
    case Family::k3320:
      SetPowerOn(chip, k3320PowerOn);
      break;
    case Family::k3330:
      SetPowerOn(chip, k3330PowerOn);
      break;
    case Family::k3360:
      SetPowerOn(chip, k3360PowerOn);
      break;
    case Family::k3480:
      break;
  }
}

// EEPROM interface straps as board resistors set them for the fitted part.
uint16_t EepromStraps(const AdapterDesc& desc, Family family) {
  const EepromPart* part = FindEepromPart(desc.eeprom);
  if (part == nullptr || part->bus == EepromBus::kNone) {
    return 0;
  }
  if (part->bus == EepromBus::kTwoWire) {
    return 0x01;
  }
  return family != Family::k3360 && part->size > 128 ? 0x02 : 0x00;
}

void AddIdentification(Chip& chip, const AdapterDesc& desc, const ProductModel& product,
                       const IcModel& ic) {
  auto* straps = chip.Own(std::make_unique<FixedRegisters>());
  const uint16_t packaging = PackagingBits(ic.packaging, desc.packaging).value_or(0);
  const uint16_t eeprom = EepromStraps(desc, ic.family);
  switch (ic.family) {
    case Family::k3480:
      straps->Add(chip, Space::kUsb, 0x0040, 4, uint32_t{ic.tcr} << 16);
      return;
    case Family::k3320:
      straps->Add(chip, Space::kUsb, 0xC2AC, 2, product.option_c2ac);
      straps->Add(chip, Space::kUsb, 0xC340, 1, product.option_c340);
      straps->Add(chip, Space::kPla, 0xDC00, 2, packaging | eeprom);
      break;
    case Family::k3330:
      if (ic.ic_code >= 6) {
        straps->Add(chip, Space::kUsb, 0xD81A, 2, product.option_d81a);
      }
      if (ic.ic_code >= 10) {
        straps->Add(chip, Space::kUsb, 0xD81E, 2, product.option_d81e);
      }
      straps->Add(chip, Space::kPla, 0xDC00, 2, packaging | eeprom);
      break;
    case Family::k3360: {
      const EepromPart* part = FindEepromPart(desc.eeprom);
      const bool large_microwire =
          part != nullptr && part->bus == EepromBus::kMicrowire && part->size > 128;
      straps->Add(chip, Space::kUsb, 0xD81A, 2, product.option_d81a);
      straps->Add(chip, Space::kUsb, 0xD81E, 2, product.option_d81e);
      straps->Add(chip, Space::kPla, 0xDC00, 2, eeprom);
      straps->Add(chip, Space::kPla, 0xDC26, 1, large_microwire ? 0x01 : 0x00);
      // Bits 8-6 select the EEPROM interface; the packaging field below them is a strap.
      straps->Add(chip, Space::kPla, 0xDC48, 2, packaging, 0x01C0);
      break;
    }
  }
  straps->Add(chip, Space::kPla, 0xE612, 2, ic.tcr);
  if (ic.lot_code_register != 0) {
    straps->AddBytes(chip, Space::kUsb, ic.lot_code_register, LotCodeBytes(desc.lot_code));
  }
}

void AddEfuse(Chip& chip, const AdapterDesc& desc, const IcModel& ic, AdapterMedia& media,
              const EfuseFaults* faults) {
  Image& image = media[Medium::kEfuse];
  if (ic.efuse == EfuseAccess::kNone || !image.valid()) {
    return;
  }
  if (ic.efuse == EfuseAccess::kByte) {
    const bool intact = desc.test_mark != TestMark::kForeignFormat;
    chip.Own(std::make_unique<EfuseByteController>(EfuseArray(image.bytes()), intact, faults))
        ->Attach(chip);
  } else {
    chip.Own(std::make_unique<EfuseDwordController>(EfuseArray(image.bytes()), faults))
        ->Attach(chip);
  }
}

}  // namespace

std::vector<uint8_t> LotCodeBytes(const std::string& lot_code) {
  std::vector<uint8_t> bytes(12, 0);
  for (size_t i = 0; i < 6 && i < lot_code.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(lot_code[i]);
  }
  return bytes;
}

std::unique_ptr<Chip> BuildChip(const AdapterDesc& desc, AdapterMedia& media,
                                const EfuseFaults* efuse_faults) {
  const ProductModel* product = ProductByIndex(desc.product);
  const IcModel* ic = FindIc(desc.ic_code);
  if (product == nullptr || ic == nullptr) {
    return nullptr;
  }
  auto chip = std::make_unique<Chip>();
  SetIdentityPowerOn(*chip, desc, ic->family);
  AddIdentification(*chip, desc, *product, *ic);
  Phy& phy = chip->InstallPhy(std::make_unique<Phy>(desc.cable_plugged));
  chip->Own(std::make_unique<PhyWindow>(phy))->Attach(*chip);
  AddEfuse(*chip, desc, *ic, media, efuse_faults);
  if (ic->family == Family::k3480 && media[Medium::kDash].valid()) {
    chip->AddRequestHandler(std::make_unique<DashItems>(media[Medium::kDash].bytes()));
  }
  return chip;
}

}  // namespace kvsim
