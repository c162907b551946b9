#include "diaglib/sim/chip/phy.h"

namespace kvsim {
namespace {

// Auto-negotiation on, 1000 Mb/s selected; the status capabilities of a gigabit PHY.
constexpr uint16_t kControlPowerOn = 0x1040;
constexpr uint16_t kStatusCapabilities = 0x7949;
constexpr uint16_t kStatusNegotiated = 0x0020;
constexpr uint16_t kPowerSavePowerOn = 0x0004;

}  // namespace

Phy::Phy(bool cable_plugged) : cable_plugged_(cable_plugged) {
  PowerOn();
}

void Phy::PowerOn() {
  registers_.clear();
  registers_[kPhyControl] = kControlPowerOn;
  registers_[kPhyPowerSave] = kPowerSavePowerOn;
}

bool Phy::LinkUp() const {
  return cable_plugged_ && (Read(kPhyControl) & kPhyControlPowerDown) == 0;
}

uint16_t Phy::Read(uint16_t reg) const {
  if (reg == kPhyStatus) {
    return LinkUp() ? kStatusCapabilities | kStatusNegotiated | kPhyStatusLink
                    : kStatusCapabilities;
  }
  auto it = registers_.find(reg);
  return it == registers_.end() ? 0 : it->second;
}

void Phy::Write(uint16_t reg, uint16_t value) {
  if (reg == kPhyStatus) {
    return;  // read-only
  }
  if (reg == kPhyControl && (value & kPhyControlReset) != 0) {
    // A PHY reset restores the control register and clears itself.
    registers_[kPhyControl] = kControlPowerOn;
    return;
  }
  registers_[reg] = value;
}

}  // namespace kvsim
