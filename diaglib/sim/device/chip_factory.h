// Builds the emulated chip an adapter description calls for: its power-on registers, the
// identification straps of its product model, the PHY and its window, the eFuse controller of
// its family over the eFuse image, the EEPROM controller over the EEPROM image, the flash
// interface with the fitted SPI flash part over the flash image, the DASH items of the 3480, the
// registers of chip control (power management, LED, reset and autoload, MCU status, flash
// hand-over, patch RAM and breakpoints) and the autoload of the EEPROM and eFuse content, which it
// runs once.
#ifndef KVSIM_DEVICE_CHIP_FACTORY_H
#define KVSIM_DEVICE_CHIP_FACTORY_H

#include <memory>

#include "diaglib/sim/blocks/efuse_audit.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/chip/modelled_clock.h"
#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/faults/busy_faults.h"
#include "diaglib/sim/faults/eeprom_faults.h"
#include "diaglib/sim/faults/efuse_faults.h"
#include "diaglib/sim/faults/flash_faults.h"
#include "diaglib/sim/media/adapter_media.h"

namespace kvsim {

// `desc` must be valid and `media` must hold the images MediaOf(desc) names; the chip keeps
// views into them. The eFuse controller asks `efuse_faults`, the status registers `busy_faults`,
// the EEPROM controller `eeprom_faults` and the flash part `flash_faults` about injected faults;
// the flash part keeps its time by `clock` (any of them may be null; they must outlive the chip).
std::unique_ptr<Chip> BuildChip(const AdapterDesc& desc, AdapterMedia& media,
                                const EfuseFaults* efuse_faults = nullptr,
                                const BusyFaults* busy_faults = nullptr,
                                EfuseAudit* efuse_audit = nullptr,
                                EepromFaults* eeprom_faults = nullptr,
                                FlashFaults* flash_faults = nullptr,
                                const ModelledClock* clock = nullptr);

// The 12-byte lot code register content for a six-character lot code (UTF-16LE).
std::vector<uint8_t> LotCodeBytes(const std::string& lot_code);

}  // namespace kvsim

#endif  // KVSIM_DEVICE_CHIP_FACTORY_H
