/*
 * Finds out which EEPROM is fitted and sets EepromType, EepromSize and EepromLimit from it. A
 * given type is taken without probing, apart from the two-wire one, whose size has to be measured;
 * otherwise straps choose the probe. The probes write to the part: word 0 first takes the
 * identification code to prove that something answers, then index wrap-around shows the size where
 * it is open, and a successful probe puts back the words it changed. Access has to be enabled
 * around the check, as CheckEepromExist does.
 */
#include "patch/eeprom/eeprom_type.h"

#include <array>

#include "patch/autoload/eeprom_container.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_registers.h"

namespace {

struct TypeRow {
  int32_t type;
  const char* name;  // as "#%d <name> is Selected.\n" shows it
  uint32_t size;     // 0: probed or given
};

constexpr std::array<TypeRow, 3> kMicrowireTypes = {{
    {EEPROM_93C46, "93C46", 128},
    {EEPROM_93C56, "93C56", 256},
    {EEPROM_93C66, "93C66", 512},
}};

const TypeRow* FindMicrowireType(int32_t type) {
  for (const TypeRow& row : kMicrowireTypes) {
    if (row.type == type) {
      return &row;
    }
  }
  return nullptr;
}

// Straps of 0xDC00 read by the detection.
constexpr uint8_t kStrapTwoWire = 0x01;
// On the 3360 family the part size comes from bit 0 of 0xDC26 instead, so this strap and the next
// matter just for the other families.
constexpr uint8_t kStrapLarge = 0x02;
constexpr uint8_t kStrapSmallPackage = 0x08;

bool ReadWord(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t& value) {
  return EepromReadUshort(context, adapter, word, value) == 0;
}

bool WriteWord(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t value) {
  return EepromWriteUshort(context, adapter, word, value) == 0;
}

// Writes the identification code to word 0 and reads it back; `saved` gets what word 0 held.
// A part that did not take the code gets its word 0 back as far as it answers.
bool PresenceProbe(IoRequest* context, Adapter* adapter, uint16_t& saved) {
  if (!ReadWord(context, adapter, 0, saved)) {
    return false;
  }
  uint16_t check = 0;
  if (WriteWord(context, adapter, 0, kEepromIdCode) && ReadWord(context, adapter, 0, check) &&
      check == kEepromIdCode) {
    // On success word 0 is left holding the identification code, so the caller has to write
    // `saved` back.
    return true;
  }
  if (context->DeviceLost == 0) {
    WriteWord(context, adapter, 0, saved);
  }
  return false;
}

int32_t Probe93C46(IoRequest* context, Adapter* adapter) {
  uint16_t word0 = 0;
  if (!PresenceProbe(context, adapter, word0)) {
    return EEPROM_NONE;
  }
  // A part whose word 0 cannot be put back is not worked on.
  return WriteWord(context, adapter, 0, word0) ? EEPROM_93C46 : EEPROM_NONE;
}

// With word 0 at 0xFFFF and word 128 at 0, a part that wraps at 128 words reads 0 at both.
int32_t Probe93C56Or93C66(IoRequest* context, Adapter* adapter) {
  uint16_t word0 = 0;
  if (!PresenceProbe(context, adapter, word0)) {
    return EEPROM_NONE;
  }
  uint16_t word128 = 0;
  uint16_t read0 = 0;
  uint16_t read128 = 0;
  const bool probed = WriteWord(context, adapter, 0, 0xFFFF) &&
                      ReadWord(context, adapter, 128, word128) &&
                      WriteWord(context, adapter, 128, 0) && ReadWord(context, adapter, 0, read0) &&
                      ReadWord(context, adapter, 128, read128);
  // Word 0 is put back even after a failed step, since the presence probe and the wrap test have
  // both overwritten it.
  const bool restored0 = WriteWord(context, adapter, 0, word0);
  if (!probed || !restored0) {
    return EEPROM_NONE;
  }
  // Word 128 is not restored here: on a wrapping part `word128` is the 0xFFFF read back from word
  // 0, and writing it would destroy the word just restored.
  if (read0 == read128) {
    return EEPROM_93C56;
  }
  return WriteWord(context, adapter, 128, word128) ? EEPROM_93C66 : EEPROM_NONE;
}

// Whether the part wraps at `word` (64 or 128): word 0 set to 0xFFFF, `word` to 0, both read.
// `saved` gets what `word` held.
bool WrapsAt(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t& saved, bool& wraps) {
  uint16_t readHigh = 0;
  uint16_t read0 = 0;
  if (!WriteWord(context, adapter, 0, 0xFFFF) || !ReadWord(context, adapter, word, saved) ||
      !WriteWord(context, adapter, word, 0) || !ReadWord(context, adapter, word, readHigh) ||
      !ReadWord(context, adapter, 0, read0)) {
    return false;
  }
  // Word 0 and `word` are left changed for the caller to restore. When the part wraps they are one
  // cell, and `saved` holds 0xFFFF, not content.
  wraps = readHigh == read0;
  return true;
}

// Tries the smaller size first: a wrap at word 64 means 128 bytes, at word 128 means 256, and
// neither means 512. A result of 0 means an access failed, including one that restores content,
// and the caller then treats the part as absent.
uint32_t TwsiSizeAfterPresence(IoRequest* context, Adapter* adapter, uint16_t word0) {
  uint16_t word64 = 0;
  bool wraps = false;
  if (!WrapsAt(context, adapter, 64, word64, wraps)) {
    WriteWord(context, adapter, 0, word0);
    return 0;
  }
  if (wraps) {
    return WriteWord(context, adapter, 0, word0) ? 128 : 0;
  }
  uint16_t word128 = 0;
  // Word 64 gets its content back before the next test, which reuses word 0 but not word 64.
  if (!WriteWord(context, adapter, 64, word64) || !WrapsAt(context, adapter, 128, word128, wraps)) {
    WriteWord(context, adapter, 0, word0);
    return 0;
  }
  if (!WriteWord(context, adapter, 0, word0)) {
    return 0;
  }
  if (wraps) {
    return 256;
  }
  return WriteWord(context, adapter, 128, word128) ? 512 : 0;
}

// DetectOther uses this to stop before microwire probing on the 3330 family; comparing EFUSE with
// EEPROM is exempt and goes on to the probe.
bool MustNameType(const IoRequest& context) {
  const bool eeprom = (context.PgTarget & PG_TARGET_EEPROM) != 0;
  const bool efuse = (context.PgTarget & PG_TARGET_EFUSE) != 0;
  return (eeprom && context.Command != CMD_COMPARE_EFUSE_EEPROM) ||
         (efuse && context.Command == CMD_WRITE && context.Flags.WrEepFss != 0);
}

int32_t ProbeTwoWire(IoRequest* context, Adapter* adapter, uint32_t& size) {
  return CheckTwsiEepromSize(context, adapter, size) == 0 && size != 0 ? EEPROM_TWSI : EEPROM_NONE;
}

// The return value stays 0 whether or not a part is found; absence is carried by EEPROM_NONE,
// which ApplySize turns into the error.
uint32_t Detect3360(IoRequest* context, Adapter* adapter, uint8_t straps, uint32_t& size) {
  EepromTable& eeprom = context->Eeprom;
  if (eeprom.HwSuppTwsi != 0 && (straps & kStrapTwoWire) != 0) {
    SelectEepromInterface(context, adapter, true);
    eeprom.EepromType = ProbeTwoWire(context, adapter, size);
    return 0;
  }
  uint8_t large = 0;
  ReadRegByte(context, adapter, REG_PLA, kEepromLargePart3360, large);
  SelectEepromInterface(context, adapter, false);
  eeprom.EepromType =
      (large & 0x01) != 0 ? Probe93C56Or93C66(context, adapter) : Probe93C46(context, adapter);
  return 0;
}

uint32_t DetectOther(IoRequest* context, Adapter* adapter, uint8_t straps, uint32_t& size) {
  EepromTable& eeprom = context->Eeprom;
  if (eeprom.HwSuppTwsi != 0 && (straps & kStrapTwoWire) != 0 &&
      (straps & (kStrapLarge | kStrapSmallPackage)) == 0) {
    eeprom.EepromType = ProbeTwoWire(context, adapter, size);
    return 0;
  }
  if (adapter->Family == FAMILY_3330 && MustNameType(*context)) {
    Report(context, DBG_ALWAYS, kColorRed,
           "\n Please Assign EEPROM Type (Using /93c46, /93c56 or /93c66).\n");
    return E_PG_EEPROM_CONFIG;
  }
  // Of the three strap bits, the large one has to be set alone (0x02) to reach the 93C56/93C66
  // probe; 0x00 and 0x0A both go to the 93C46 probe.
  const bool small = (straps & kStrapTwoWire) != 0 || (straps & kStrapLarge) == 0 ||
                     (straps & kStrapSmallPackage) != 0;
  eeprom.EepromType = small ? Probe93C46(context, adapter) : Probe93C56Or93C66(context, adapter);
  return 0;
}

uint32_t DetectType(IoRequest* context, Adapter* adapter, uint32_t& size) {
  uint8_t straps = 0;
  // A 0 here means the straps could not be read: no probe runs, and ApplySize reports the missing
  // part.
  if (ReadRegByte(context, adapter, REG_PLA, kEepromStraps, straps) == 0) {
    context->Eeprom.EepromType = EEPROM_NONE;
    return 0;
  }
  return adapter->Family == FAMILY_3360 ? Detect3360(context, adapter, straps, size)
                                        : DetectOther(context, adapter, straps, size);
}

// EepromSize and EepromLimit of the type found or given.
uint32_t ApplySize(IoRequest* context, Adapter* adapter, uint32_t twoWireSize) {
  EepromTable& eeprom = context->Eeprom;
  uint32_t size = 0;
  if (const TypeRow* row = FindMicrowireType(eeprom.EepromType)) {
    size = row->size;
  } else if (eeprom.EepromType == EEPROM_TWSI) {
    size = twoWireSize;
  } else if (eeprom.EepromType == EEPROM_SIZE_GIVEN) {
    const auto given = static_cast<uint32_t>(eeprom.EepromGivenSize);
    // The signed comparison catches negative values, which would turn into huge unsigned ones;
    // both bounds themselves are accepted.
    if (eeprom.EepromGivenSize < static_cast<int32_t>(kEepromMinGivenSize) ||
        given > kEepromMaxBytes) {
      // The word index cannot reach past 512 bytes, and a part must hold the container.
      Report(context, DBG_ALWAYS, kColorRed, "#%d EEPROM Size = %d Bytes is not supported!!!\n",
             adapter->NicIndex, eeprom.EepromGivenSize);
      eeprom.EepromType = EEPROM_NONE;
      return E_PG_EEPROM_NOT_SUPPORT;
    }
    size = given;
  }
  // Reached with size 0 after a probe that found nothing and for an unknown type; EepromSize and
  // EepromLimit then keep their earlier values.
  if (size == 0) {
    eeprom.EepromType = EEPROM_NONE;
    Report(context, DBG_INFO, kColorDarkYellow, "EEPROM does not exist!!!\n");
    return E_PG_EEPROM_NOT_SUPPORT;
  }
  eeprom.EepromSize = size;
  eeprom.EepromLimit = EepromLimitFor(size);
  return 0;
}

}  // namespace

uint32_t CheckTwsiEepromSize(IoRequest* context, Adapter* adapter, uint32_t& size) {
  OpTrace trace(context, adapter, "CheckTwsiEepromSize");
  size = 0;
  uint16_t word0 = 0;
  if (PresenceProbe(context, adapter, word0)) {
    size = TwsiSizeAfterPresence(context, adapter, word0);
  }
  if (size == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d CheckTwsiEepromSize fail!!!\n", adapter->NicIndex);
    return E_PG_EEPROM_NOT_SUPPORT;
  }
  return 0;
}

uint32_t CheckEepromType(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CheckEepromType");
  EepromTable& eeprom = context->Eeprom;
  // NoRetry covers just the probing and is cleared before the result is examined, so an error
  // return does not leave it set.
  eeprom.NoRetry = 1;
  uint32_t twoWireSize = 0;
  uint32_t result = 0;
  if (eeprom.EepromTypeGiven != 0) {
    // The two-wire type does not fix a size, so a given one is still probed, and a failed probe
    // replaces it by EEPROM_NONE.
    if (eeprom.EepromType == EEPROM_TWSI) {
      eeprom.EepromType = ProbeTwoWire(context, adapter, twoWireSize);
    }
  } else {
    result = DetectType(context, adapter, twoWireSize);
  }
  eeprom.NoRetry = 0;
  return result != 0 ? result : ApplySize(context, adapter, twoWireSize);
}

uint32_t CheckEepromExist(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CheckEepromExist");
  EepromConfigEnable(context, adapter);
  const uint32_t result = CheckEepromType(context, adapter);
  // Runs whatever the check found, so access is not left enabled after a failure.
  EepromConfigDisable(context, adapter);
  return result;
}

// Reports what CheckEepromType stored, so it belongs after that call. The two-wire case adds the
// size because the type alone does not tell it; EEPROM_SIZE_GIVEN prints nothing.
void ShowEepromType(IoRequest* context, Adapter* adapter) {
  const EepromTable& eeprom = context->Eeprom;
  const int index = static_cast<int>(adapter->NicIndex);
  if (const TypeRow* row = FindMicrowireType(eeprom.EepromType)) {
    Report(context, DBG_INFO, 0, "#%d %s is Selected.\n", index, row->name);
  } else if (eeprom.EepromType == EEPROM_TWSI) {
    Report(context, DBG_INFO, 0, "#%d Two-Wire Serial Interface EEPROM is Selected.\n", index);
    Report(context, DBG_INFO, 0, "#%d EEPROM Size = %d Bytes.\n", index,
           static_cast<int>(eeprom.EepromSize));
  } else if (eeprom.EepromType == EEPROM_NONE) {
    Report(context, DBG_INFO, kColorDarkYellow, "EEPROM does not exist!!!\n");
  }
}
