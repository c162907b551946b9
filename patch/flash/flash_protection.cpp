#include "patch/flash/flash_protection.h"

#include <array>
#include <span>

#include "patch/base/print.h"
#include "patch/device/device_wait.h"
#include "patch/flash/flash_device_table.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/spi_opcodes.h"
#include "patch/flash/spi_signals.h"

namespace {

constexpr uint8_t kSpiWriteStatus = 0x01;
constexpr uint8_t kSpiEnableWriteStatus = 0x50;

// How each kind of protection shows in the status register and which command opens the status
// write (0x01 with 0x00) that clears it.
struct ProtectionRule {
  FlashPowerUpProtection kind;
  uint8_t statusBits;
  uint8_t enableOpcode;
};
constexpr std::array<ProtectionRule, 2> kRules{{
    {FlashPowerUpProtection::kBlockProtectBits, 0x3C, kSpiEnableWriteStatus},  // BP3-BP0
    {FlashPowerUpProtection::kAllSectors, 0x0C, kSpiWriteEnable},  // sector protection state
}};

const ProtectionRule* RuleOf(FlashPowerUpProtection kind) {
  for (const ProtectionRule& rule : kRules) {
    if (rule.kind == kind) {
      return &rule;
    }
  }
  return nullptr;
}

// A status write takes the parts a few milliseconds at most; the wait ends well after that.
constexpr uint32_t kStatusWriteReads = 200;

// One command by bit-bang.
void BangCommand(IoRequest* context, Adapter* adapter, uint8_t opcode,
                 std::span<const uint8_t> data = {}) {
  PinSignals pins(context, adapter);
  pins.Select();
  pins.Send(opcode);
  pins.SendData(data);
  pins.Release();
}

// The status once the part is no longer busy; the last one read when it stays busy.
uint8_t SettledStatus(IoRequest* context, Adapter* adapter) {
  uint8_t status = 0;
  for (uint32_t read = 0; read < kStatusWriteReads && context->DeviceLost == 0; ++read) {
    FlashReadStatus(context, adapter, status);
    if ((status & kSpiStatusBusy) == 0) {
      break;
    }
    DeviceWait(context, 1);
  }
  return status;
}

}  // namespace

uint32_t FlashClearProtection(IoRequest* context, Adapter* adapter, uint32_t failure) {
  const FlashTable& flash = context->Flash;
  const FlashDeviceRow* row = FindIdentifiedFlashDevice(flash.FlashMfrId, flash.FlashDevId);
  const ProtectionRule* rule = row != nullptr ? RuleOf(row->PowerUp) : nullptr;
  if (rule == nullptr) {
    return 0;
  }
  const uint32_t nic = adapter->NicIndex;
  FlashConfigEnable(context, adapter, false);
  uint8_t status = SettledStatus(context, adapter);
  const bool ready = (status & kSpiStatusBusy) == 0 && context->DeviceLost == 0;
  if (ready && (status & rule->statusBits) != 0) {
    Report(context, DBG_TRACE, 0, "#%d Clear flash write protection (status 0x%02X)...\n", nic,
           status);
    constexpr uint8_t kNoProtection[] = {0x00};
    BangCommand(context, adapter, rule->enableOpcode);
    BangCommand(context, adapter, kSpiWriteStatus, kNoProtection);
    status = SettledStatus(context, adapter);
  }
  FlashConfigDisable(context, adapter, false);
  if (context->DeviceLost != 0) {
    context->Flash.FlashHwError = 1;
    return failure;
  }
  if ((status & kSpiStatusBusy) != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Flash stays busy !!!\n", nic);
    return failure;
  }
  if ((status & rule->statusBits) != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Flash write protection cannot be cleared !!!\n", nic);
    return failure;
  }
  return 0;
}
