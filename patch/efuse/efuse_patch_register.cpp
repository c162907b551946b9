// After programming, the new configuration and some patch values go into the live registers
// so that the running adapter shows them without reloading its content.
#include <array>

#include "patch/device/guarded_access.h"
#include "patch/device/register_change.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/run/command_codes.h"
#include "patch/run/print.h"

namespace {

struct PatchRegisterWrite {
  uint8_t entry;
  uint8_t type;
  uint16_t address;
  uint8_t width;
  uint32_t value;
};

// The entries whose value the live registers take at once (entry 14 and 32 below).
constexpr std::array<PatchRegisterWrite, 8> kPatchRegisterWrites = {{
    {1, REG_USB, 0xD41A, 1, 0x36},
    {2, REG_USB, 0xC8FA, 2, 0x0002},
    {5, REG_USB, 0xB466, 1, 0x01},
    {6, REG_USB, 0xCFC0, 2, 0x0000},
    {7, REG_USB, 0xCFF4, 4, 0x011000A0},
    {11, REG_PLA, 0xDD92, 1, 0x02},
    {15, REG_USB, 0xB464, 1, 0x01},
    {28, REG_USB, 0xB460, 1, 0x00},
}};

bool EntryValid(const IoRequest* context, uint32_t index) {
  return context->Efuse.EfusePatchTable[index].Valid != 0;
}

void WriteValue(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, uint8_t width,
                uint32_t value) {
  switch (width) {
    case 1:
      WriteRegByte(context, adapter, type, address, static_cast<uint8_t>(value));
      break;
    case 2:
      WriteRegWord(context, adapter, type, address, static_cast<uint16_t>(value));
      break;
    default:
      WriteRegDword(context, adapter, type, address, value);
      break;
  }
}

void ClearBit(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, uint8_t bit) {
  const RegisterChange change{"WrPatchToRegister", type, address, 1, static_cast<uint8_t>(~bit), 0};
  ApplyRegisterChange(context, adapter, change);
}

void SetBit(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, uint8_t bit) {
  const RegisterChange change{"WrPatchToRegister", type, address, 1, 0xFF, bit};
  ApplyRegisterChange(context, adapter, change);
}

constexpr uint16_t kLanEnable = 0xD802;  // USB, bit 0
constexpr uint16_t kLinkOk = 0xE85B;     // PLA, bit 1
constexpr uint8_t kLanCfgLanDisable = 0x01;
constexpr uint8_t kLanCfgLinkOk = 0x04;

// The LAN configuration given with /lancfg reaches the live registers.
void ApplyLanCfg(IoRequest* context, Adapter* adapter) {
  const uint32_t lan = context->LanCfgVal;
  if (lan == 0) {
    return;
  }
  if (context->Flags.LanCfgClear != 0) {
    if ((lan & kLanCfgLanDisable) != 0) {
      ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
    }
    if ((lan & kLanCfgLinkOk) != 0) {
      ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
    }
    return;
  }
  if ((lan & kLanCfgLanDisable) != 0) {
    ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
    SetBit(context, adapter, REG_USB, kLanEnable, 0x01);
  }
  if ((lan & kLanCfgLinkOk) != 0) {
    ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
    SetBit(context, adapter, REG_PLA, kLinkOk, 0x02);
  }
}

// 3330 family, IcCode 6 to 9. The configuration items (node ID text, serial number,
// identity registers and the item registers) come from the configuration tables; the runs
// that fill them are the CFG runs, which report themselves not built until those tables are,
// so none is held here.
void Write3330Registers(IoRequest* context, Adapter* adapter) {
  if (context->HwSuppLanCfgVer == 0) {
    return;
  }
  ApplyLanCfg(context, adapter);
  if (context->Flags.LanCfgGiven != 0 || context->Flags.LanCfgClear != 0) {
    return;
  }
  // LAN_DIS and LINK_OK are not held by the configuration: the live bits are cleared.
  ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
  ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
}

}  // namespace

uint32_t WrEfusePatchToRegister(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d WrEfusePatchToRegister...\n", adapter->NicIndex);
  if (adapter->Family != FAMILY_3330) {
    return 0;
  }
  for (const PatchRegisterWrite& w : kPatchRegisterWrites) {
    if (EntryValid(context, w.entry)) {
      WriteValue(context, adapter, w.type, w.address, w.width, w.value);
    }
  }
  if (EntryValid(context, 14)) {
    const auto value = static_cast<uint8_t>((adapter->OptionBits & 0xF2) | 0x02);
    WriteRegByte(context, adapter, REG_USB, 0xD81A, value);
  }
  const bool restartAfter = context->Flags.SwReconnect != 0 || context->Flags.HardResetAfter != 0;
  if (EntryValid(context, 32) && restartAfter) {
    WriteRegByte(context, adapter, REG_USB, 0xC0C3, 0x00);
  }
  return 0;
}

uint32_t WrPatchToRegister(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d WrPatchToRegister...\n", adapter->NicIndex);
  const bool target = (context->PgTarget & (PG_TARGET_EFUSE | PG_TARGET_EEPROM)) != 0;
  if (context->AutoloadResetEnabled == 0 || context->Flags.Na != 0 || !target) {
    Report(context, DBG_TRACE, 0, "#%d Skip WrPatchToRegister...\n", adapter->NicIndex);
    return 0;
  }
  if (adapter->Family == FAMILY_3330) {
    WrEfusePatchToRegister(context, adapter);
  }
  if (adapter->Family == FAMILY_3360) {
    ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
    ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
    return 0;
  }
  if (adapter->Family == FAMILY_3330 && adapter->IcCode >= 6 && adapter->IcCode <= 9) {
    Write3330Registers(context, adapter);
  }
  return 0;
}
