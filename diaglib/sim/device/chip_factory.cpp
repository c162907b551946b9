/*
 * Turns an adapter description and its media images into a working chip. BuildChip looks up the
 * product and IC models, sets the identity registers, then calls one helper per group of hardware.
 * A helper skips what the family or package lacks, and otherwise creates the blocks, gives them to
 * the chip to own and attaches them. The eFuse, EEPROM and flash blocks work directly on the bytes
 * of the images, so the media must outlive the chip. The autoload runs last, when the registers,
 * blocks and autoload source are in place.
 */
#include "diaglib/sim/device/chip_factory.h"

#include <array>

#include "diaglib/sim/blocks/autoload_replay.h"
#include "diaglib/sim/blocks/breakpoint_registers.h"
#include "diaglib/sim/blocks/calibration_engine.h"
#include "diaglib/sim/blocks/dash_items.h"
#include "diaglib/sim/blocks/eeprom_controller.h"
#include "diaglib/sim/blocks/efuse_byte_controller.h"
#include "diaglib/sim/blocks/efuse_dword_controller.h"
#include "diaglib/sim/blocks/fixed_registers.h"
#include "diaglib/sim/blocks/flash_borrow.h"
#include "diaglib/sim/blocks/flash_controller.h"
#include "diaglib/sim/blocks/led_register.h"
#include "diaglib/sim/blocks/mcu_status.h"
#include "diaglib/sim/blocks/patch_ram.h"
#include "diaglib/sim/blocks/phy_window.h"
#include "diaglib/sim/blocks/power_management.h"
#include "diaglib/sim/blocks/reset_control.h"
#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/flash_interface.h"
#include "diaglib/sim/catalog/media_catalog.h"
#include "diaglib/sim/chip/phy.h"

namespace kvsim {
namespace {

// USB descriptor registers and the node ID in the live address registers.
void SetIdentityPowerOn(Chip& chip, const AdapterDesc& desc, Family family) {
  RegisterSpace& usb = chip.space(Space::kUsb);
  // The three IDs are consecutive 16-bit words from this base: on the 3360 the vendor ID is at
  // 0xC008, the product ID at 0xC00A and the device release at 0xC00C.
  const uint16_t ids = family == Family::k3360 ? 0xC008 : 0xC050;
  usb.SetPowerOn16(ids, desc.vid);
  usb.SetPowerOn16(ids + 2, desc.pid);
  usb.SetPowerOn16(ids + 4, desc.bcd_device);
  RegisterSpace& pla = chip.space(Space::kPla);
  pla.SetPowerOn(0xC000, desc.mac);
  pla.SetPowerOn(0xD000, desc.mac);
}

// EEPROM interface straps as board resistors set them for the fitted part.
uint16_t EepromStraps(const AdapterDesc& desc, Family family) {
  // An unknown part name is treated like no part and leaves the straps at 0.
  const EepromPart* part = FindEepromPart(desc.eeprom);
  if (part == nullptr || part->bus == EepromBus::kNone) {
    return 0;
  }
  if (part->bus == EepromBus::kTwoWire) {
    return 0x01;
  }
  // A part that is not two-wire sets 0x02 only when its size exceeds 128: a size of 256 gives
  // 0x02, 128 gives 0x00. The 3360 gets 0x00 for either, because AddIdentification reports its
  // large parts through 0xDC26 instead.
  return family != Family::k3360 && part->size > 128 ? 0x02 : 0x00;
}

void AddIdentification(Chip& chip, const AdapterDesc& desc, const ProductModel& product,
                       const IcModel& ic) {
  auto* straps = chip.Own(std::make_unique<FixedRegisters>());
  // A packaging code the IC does not know contributes no bits rather than failing the build.
  const uint16_t packaging = PackagingBits(ic.packaging, desc.packaging).value_or(0);
  const uint16_t eeprom = EepromStraps(desc, ic.family);
  switch (ic.family) {
    case Family::k3480:
      // The firmware leaves the TCR in the RAM that later holds the flash read buffer.
      chip.space(Space::kUsb).SetPowerOn32(0x0040, uint32_t{ic.tcr} << 16);
      return;
    case Family::k3320:
      straps->Add(chip, Space::kUsb, 0xC2AC, 2, product.option_c2ac);
      straps->Add(chip, Space::kUsb, 0xC340, 1, product.option_c340);
      straps->Add(chip, Space::kPla, 0xDC00, 2, packaging | eeprom);
      break;
    case Family::k3330:
      // The option registers depend on the IC code within the family: below 6 there are none, 6 to
      // 9 have 0xD81A only, and from 10 on both are present.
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
      // Unlike the 3320 and 3330, this family keeps packaging out of 0xDC00; it goes to 0xDC48
      // below.
      straps->Add(chip, Space::kPla, 0xDC00, 2, eeprom);
      straps->Add(chip, Space::kPla, 0xDC26, 1, large_microwire ? 0x01 : 0x00);
      // Bits 8-6 select the EEPROM interface; the packaging field below them is a strap.
      straps->Add(chip, Space::kPla, 0xDC48, 2, packaging, 0x01C0);
      break;
    }
  }
  straps->Add(chip, Space::kPla, 0xE612, 2, ic.tcr);
  // A register address of 0 marks an IC without a lot code.
  if (ic.lot_code_register != 0) {
    straps->AddBytes(chip, Space::kUsb, ic.lot_code_register, LotCodeBytes(desc.lot_code));
  }
}

void AddEfuse(Chip& chip, const AdapterDesc& desc, const IcModel& ic, AdapterMedia& media,
              const EfuseFaults* faults, EfuseAudit* audit, const ModelledClock* clock) {
  Image& image = media[Medium::kEfuse];
  // Without eFuse access or an eFuse image no controller is attached, and the eFuse faults and
  // audit then have no user here.
  if (ic.efuse == EfuseAccess::kNone || !image.valid()) {
    return;
  }
  if (ic.efuse == EfuseAccess::kByte) {
    // Only the byte-wise controller is told about a foreign format. The other test marks,
    // including an untested chip, count as intact.
    const bool intact = desc.test_mark != TestMark::kForeignFormat;
    auto* controller = chip.Own(
        std::make_unique<EfuseByteController>(EfuseArray(image.bytes()), intact, faults, audit));
    // The clock is handed over before Attach and may be null.
    controller->set_clock(clock);
    controller->Attach(chip);
  } else {
    auto* controller =
        chip.Own(std::make_unique<EfuseDwordController>(EfuseArray(image.bytes()), faults, audit));
    controller->set_clock(clock);
    controller->Attach(chip);
  }
}

// The EEPROM controller of every family with EEPROM pins, over the fitted part (if any).
void AddEeprom(Chip& chip, const AdapterDesc& desc, const IcModel& ic, AdapterMedia& media,
               EepromFaults* faults, const ModelledClock* clock) {
  if (ic.family == Family::k3480) {
    return;
  }
  // The controller is created even when no part is fitted; it then gets bus kNone and an empty
  // cell span. The fitted part's bus and the image are looked up separately, so the media must
  // match the description.
  const EepromPart* part = FindEepromPart(desc.eeprom);
  const EepromBus bus = part != nullptr ? part->bus : EepromBus::kNone;
  std::span<uint8_t> cells;
  if (media[Medium::kEeprom].valid()) {
    cells = media[Medium::kEeprom].bytes();
  }
  chip.Own(std::make_unique<EepromController>(chip, ic, bus, EepromCells(cells), faults, clock))
      ->Attach();
}

// The flash interface of chips whose package brings it out, with the part fitted (if any).
void AddFlash(Chip& chip, const AdapterDesc& desc, const ProductModel& product, const IcModel& ic,
              AdapterMedia& media, FlashFaults* faults, const ModelledClock* clock) {
  const FlashInterface* layout = FindFlashInterface(ic.ic_code);
  // The flash interface needs both a product whose package has the pins and a known register
  // layout for the IC.
  if (!product.flash_pins || layout == nullptr) {
    return;
  }
  std::unique_ptr<SpiFlash> part;
  const FlashPart* fitted = FindFlashPart(desc.flash);
  // With no known part or no image, `part` stays null and the controller is still attached, which
  // models an empty flash socket.
  if (fitted != nullptr && media[Medium::kFlash].valid()) {
    part = std::make_unique<SpiFlash>(*fitted, media[Medium::kFlash].bytes(), faults);
  }
  chip.Own(std::make_unique<FlashController>(chip, *layout, clock, std::move(part), faults))
      ->Attach();
}

// The registers the tool drives around programming: power management, LED, reset and
// autoload, MCU status, the flash hand-over, patch RAM and breakpoints. The 3480 keeps all
// this behind its firmware and has none of them.
void AddChipControl(Chip& chip, const IcModel& ic, const BusyFaults* faults) {
  if (ic.family == Family::k3480) {
    return;
  }
  chip.Own(std::make_unique<PowerManagement>(ic))->Attach(chip);
  if (ic.family != Family::k3360) {
    chip.Own(std::make_unique<LedRegister>())->Attach(chip);
  }
  // ICs without a known reset register get no reset block.
  if (const ResetRegister* reg = ResetRegisterOf(ic)) {
    chip.Own(std::make_unique<ResetControl>(chip, *reg, faults))->Attach();
  }
  chip.Own(std::make_unique<McuStatus>(faults))->Attach(chip);
  chip.Own(std::make_unique<FlashBorrow>(faults))->Attach(chip);
  chip.Own(std::make_unique<PatchRam>())->Attach(chip);
  chip.Own(std::make_unique<BreakpointRegisters>())->Attach(chip);
  // The calibration engine exists on a single IC of the 3330 family, the one with code 7.
  if (ic.family == Family::k3330 && ic.ic_code == 7) {
    chip.Own(std::make_unique<CalibrationEngine>(faults))->Attach(chip);
  }
}

void AddAutoload(Chip& chip, const AdapterDesc& desc, const IcModel& ic, AdapterMedia& media) {
  if (ic.family == Family::k3480) {
    return;
  }
  // A medium without an image leaves its span empty, and the replay is still installed. The spans
  // are views of the same bytes the EEPROM and eFuse controllers work on, so they refer to the
  // current content and not to a snapshot.
  std::span<const uint8_t> eeprom;
  if (media[Medium::kEeprom].valid()) {
    eeprom = media[Medium::kEeprom].bytes();
  }
  std::span<const uint8_t> efuse;
  if (media[Medium::kEfuse].valid()) {
    efuse = media[Medium::kEfuse].bytes();
  }
  chip.SetAutoloadSource(std::make_unique<AutoloadReplay>(eeprom, efuse, EfuseMainAreaOf(desc, ic),
                                                          ic.family == Family::k3360));
}

}  // namespace

std::vector<uint8_t> LotCodeBytes(const std::string& lot_code) {
  // Each character takes the low byte of a 16-bit unit: "AB" becomes 0x41 0x00 0x42 0x00 followed
  // by eight zeros. Shorter codes stay zero-padded and characters after the sixth are ignored.
  std::vector<uint8_t> bytes(12, 0);
  for (size_t i = 0; i < 6 && i < lot_code.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(lot_code[i]);
  }
  return bytes;
}

std::unique_ptr<Chip> BuildChip(const AdapterDesc& desc, AdapterMedia& media,
                                const EfuseFaults* efuse_faults, const BusyFaults* busy_faults,
                                EfuseAudit* efuse_audit, EepromFaults* eeprom_faults,
                                FlashFaults* flash_faults, const ModelledClock* clock) {
  const ProductModel* product = ProductByIndex(desc.product);
  const IcModel* ic = FindIc(desc.ic_code);
  // Both lookups must succeed before anything is built; a null result is the only sign of an
  // unknown product or IC.
  if (product == nullptr || ic == nullptr) {
    return nullptr;
  }
  auto chip = std::make_unique<Chip>();
  SetIdentityPowerOn(*chip, desc, ic->family);
  AddIdentification(*chip, desc, *product, *ic);
  // The PHY has to be installed first because the window is constructed with a reference to it.
  Phy& phy = chip->InstallPhy(std::make_unique<Phy>(desc.cable_plugged));
  chip->Own(std::make_unique<PhyWindow>(phy))->Attach(*chip);
  AddEfuse(*chip, desc, *ic, media, efuse_faults, efuse_audit, clock);
  AddEeprom(*chip, desc, *ic, media, eeprom_faults, clock);
  if (ic->family == Family::k3480 && media[Medium::kDash].valid()) {
    chip->AddRequestHandler(std::make_unique<DashItems>(media[Medium::kDash].bytes()));
  }
  AddChipControl(*chip, *ic, busy_faults);
  AddFlash(*chip, desc, *product, *ic, media, flash_faults, clock);
  AddAutoload(*chip, desc, *ic, media);
  // Must stay after AddAutoload, which sets the source, and after the blocks are attached, so that
  // replayed values meet the finished register map.
  chip->Autoload();
  return chip;
}

}  // namespace kvsim
