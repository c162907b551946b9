/*
 * Switches the controller's EEPROM access on and off with steps chosen by chip family. On the 3320
 * family, enabling saves three PADMUX words in the context and replaces them with words copied
 * from source registers, and disabling writes the saved words back. The 3330 and 3360 families set
 * and clear one enable bit instead. Enable and disable must therefore be paired on the same
 * context, with no second enable in between, or the saved words would be the switched ones.
 */
#include "patch/eeprom/eeprom_config.h"

#include <array>

#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/eeprom/eeprom_registers.h"

namespace {

// The PADMUX words, in the order they are saved and restored.
constexpr std::array<uint16_t, 3> kPadmux = {0xDC06, 0xDC08, 0xDC0A};

// Where the EEPROM functions of the PADMUX words come from.
constexpr uint16_t kSourceFirst = 0xD03A;     // for 0xDC08
constexpr uint16_t kSourceFirstAlt = 0xD038;  // IC code 3 without breakpoints
constexpr uint16_t kSourceSecond = 0xD03C;    // for 0xDC0A
constexpr uint16_t kSourceThird = 0xD03E;     // for 0xDC06
constexpr uint16_t kBreakpointFirst = 0xFC28;
constexpr uint16_t kBreakpointLast = 0xFC36;

// IC code 3: a breakpoint word set in either space keeps the usual source; none at all
// selects the other one.
uint16_t FirstSource(IoRequest* context, Adapter* adapter) {
  // Only IC code 3 of the 3320 family needs the scan; other chips skip the register reads.
  if (adapter->Family != FAMILY_3320 || adapter->IcCode != 3) {
    return kSourceFirst;
  }
  // The range covers eight words, 0xFC28 to 0xFC36 in steps of 2, each read in both spaces. The
  // first non-zero word ends the scan, and a word that cannot be read counts as not set.
  for (uint16_t at = kBreakpointFirst; at <= kBreakpointLast; at += 2) {
    for (uint8_t type : {REG_PLA, REG_USB}) {
      uint16_t word = 0;
      if (ReadRegWord(context, adapter, type, at, word) != 0 && word != 0) {
        return kSourceFirst;
      }
    }
  }
  return kSourceFirstAlt;
}

// The target keeps its word when the source cannot be read, so an unread value never reaches a
// PADMUX register.
void CopyWord(IoRequest* context, Adapter* adapter, uint16_t from, uint16_t to) {
  uint16_t value = 0;
  if (ReadRegWord(context, adapter, REG_PLA, from, value) != 0) {
    WriteRegWord(context, adapter, REG_PLA, to, value);
  }
}

void SetAccessEnable(IoRequest* context, Adapter* adapter, bool on) {
  uint8_t value = 0;
  if (ReadRegByte(context, adapter, REG_PLA, kEepromAccessEnable, value) == 0) {
    return;
  }
  // Only bit 0 changes: 0x50 becomes 0x51 when switched on, and 0x51 becomes 0x50 when switched
  // off.
  value = on ? static_cast<uint8_t>(value | 0x01) : static_cast<uint8_t>(value & 0xFE);
  WriteRegByte(context, adapter, REG_PLA, kEepromAccessEnable, value);
}

}  // namespace

void StorePADMUXSetting(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "StorePADMUXSetting");
  std::array<uint16_t, 3>& saved = context->Eeprom.PadmuxWords;
  for (size_t i = 0; i < kPadmux.size(); ++i) {
    saved[i] = 0;
    ReadRegWord(context, adapter, REG_PLA, kPadmux[i], saved[i]);
  }
}

// Overwrites the words StorePADMUXSetting keeps, so it has to run after it. The indexes follow the
// source registers and not the order of kPadmux: the first source feeds 0xDC08, the third 0xDC06.
void WritePADMUXSetting(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WritePADMUXSetting");
  CopyWord(context, adapter, FirstSource(context, adapter), kPadmux[1]);
  CopyWord(context, adapter, kSourceSecond, kPadmux[2]);
  CopyWord(context, adapter, kSourceThird, kPadmux[0]);
}

void RestorePADMUXSetting(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "RestorePADMUXSetting");
  const std::array<uint16_t, 3>& saved = context->Eeprom.PadmuxWords;
  for (size_t i = 0; i < kPadmux.size(); ++i) {
    WriteRegWord(context, adapter, REG_PLA, kPadmux[i], saved[i]);
  }
}

void SelectEepromInterface(IoRequest* context, Adapter* adapter, bool twoWire) {
  OpTrace trace(context, adapter, "SelectEepromInterface");
  uint16_t value = 0;
  if (ReadRegWord(context, adapter, REG_PLA, kEepromInterfaceSelect, value) == 0) {
    return;
  }
  // The keep mask clears the old choice before the new one is set, as the two interfaces use
  // different bits. A word of 0xFFFF becomes 0xFF3F for two-wire and 0xFEBF for the other
  // interface.
  value = static_cast<uint16_t>((value & kEepromInterfaceKeep) |
                                (twoWire ? kEepromInterfaceTwoWire : kEepromInterfaceMicrowire));
  WriteRegWord(context, adapter, REG_PLA, kEepromInterfaceSelect, value);
}

void EepromConfigEnable(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "EepromConfigEnable");
  switch (adapter->Family) {
    case FAMILY_3320:
      StorePADMUXSetting(context, adapter);
      WritePADMUXSetting(context, adapter);
      break;
    case FAMILY_3330:
      SetAccessEnable(context, adapter, true);
      break;
    case FAMILY_3360:
      SetAccessEnable(context, adapter, true);
      // While the type is still unknown the interface select is left as it stands.
      if (context->Eeprom.EepromType != EEPROM_NONE) {
        SelectEepromInterface(context, adapter, context->Eeprom.EepromType == EEPROM_TWSI);
      }
      break;
    default:
      break;
  }
}

void EepromConfigDisable(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "EepromConfigDisable");
  switch (adapter->Family) {
    case FAMILY_3320:
      RestorePADMUXSetting(context, adapter);
      break;
    case FAMILY_3330:
    // Only the enable bit is cleared here; an interface chosen during enable on the 3360 family
    // stays selected.
    case FAMILY_3360:
      SetAccessEnable(context, adapter, false);
      break;
    default:
      break;
  }
}
