// The EEPROM area of the run context: the content images and the EEPROM facts of the
// adapter being worked on. Plain data; a parallel job copies it byte for byte.
#ifndef PATCH_BASE_EEPROM_TABLE_H
#define PATCH_BASE_EEPROM_TABLE_H

#include <array>
#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/eeprom_items.h"

// At most 256 words of 16 bits.
inline constexpr uint32_t kEepromMaxBytes = 512;

// EepromType values.
enum EepromKind : int32_t {
  EEPROM_NONE = 0,
  EEPROM_93C46 = 1,
  EEPROM_93C56 = 2,
  EEPROM_93C66 = 3,
  EEPROM_TWSI = 4,
  EEPROM_SIZE_GIVEN = 5,
};

struct EepromTable {
  uint16_t EndBefore;  // end of content found before a write command
  std::array<uint8_t, kEepromMaxBytes> EepromImage;
  std::array<uint8_t, kEepromMaxBytes> EepromShadow;
  std::array<uint8_t, kEepromMaxBytes> EepromStage;
  std::array<ConfigItem, kEepromItemCount> EepromNicTable;  // items found in the content
  std::array<ConfigItem, kEepromItemCount> EepromCfgTable;  // items to be written
  int32_t EepromType;
  // Set while a command the controller may still be running was left behind (its wait or its
  // transfer failed): the next command waits for it first, since the controller ignores a
  // command written while one runs and its reply would be the old command's.
  uint32_t CommandUnsettled;
  uint8_t WriteAttempt;
  uint32_t EepromIoErr;
  int32_t EepromGivenSize;  // /eepsize
  // While set, a word write whose read-back differs fails at once (the type probes).
  uint32_t NoRetry;
  // Patch entries chosen for the chip (1: selected), in table order.
  std::array<uint8_t, 8> PatchSelected;
  // The eFuse flow asks for its node ID to be copied into the EEPROM even when equal.
  uint32_t CopyNodeId;
  uint8_t HwSuppInternalEepromVer;
  uint16_t EepromSkipByte;
  uint32_t EepromLimit;
  uint32_t EepromSize;
  std::array<uint16_t, 3> PadmuxWords;
  uint16_t EepromNodeIdVer;
  int32_t HwSuppEeprom;      // > 0: the chip can use an EEPROM
  uint32_t FromEfuse;        // /eepfref
  uint32_t AccessLost;       // an access failed after the adapter was lost
  uint32_t EraseAll;         // /eraseall
  uint32_t Present;          // an EEPROM answered the presence check
  uint32_t HwSuppTwsi;       // the chip can drive a two-wire EEPROM
  uint32_t EepromTypeGiven;  // the type came from an option
  // The eFuse lacks the type strap record the named type needs; the eFuse patch after /w adds it.
  uint32_t EepromTypeStrapPending;
  // The node ID this run wrote into the EEPROM, with its flag set by the writer; the live
  // address registers are loaded from it afterwards.
  std::array<uint8_t, 6> NodeId;
  uint32_t NodeIdWritten;
  // Versions of the content's version record, as the last parse found them (0 without one).
  uint8_t NicPgMajor;
  uint8_t NicPgMinor;
  uint16_t NicCfgVersion;
};

#endif  // PATCH_BASE_EEPROM_TABLE_H
