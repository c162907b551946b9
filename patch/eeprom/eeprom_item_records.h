// What each configuration item becomes in the EEPROM: the autoload records it is written as,
// by a const table with one row per item. The node ID (container bytes) and the serial number
// (checked around its record) are written by the CFG writer itself.
#ifndef PATCH_EEPROM_EEPROM_ITEM_RECORDS_H
#define PATCH_EEPROM_EEPROM_ITEM_RECORDS_H

#include <cstdint>
#include <span>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

enum class ItemRecordForm : uint8_t {
  kNone,            // writes nothing of its own (range limits, flags that feed other items)
  kContainer,       // NODEID: bytes 2-7 of the container
  kOnOff,           // one-byte record(s): the on or off value by the item's flag
  kItemBytes,       // a record of the item's bytes
  kUsbId,           // VID, PID, bcdDevice: 2 bytes at the register, or the mailbox record
  kDescriptor,      // a string descriptor, split after 32 bytes
  kGphy,            // a GPHY record with the item's 16-bit value
  kRemoteWakeup,    // NO_REMOTE_WAKEUP: values by family
  kAppleLightning,  // APPLE_LIGHTNING: the off value by feature version
};

// One register a row writes. `regMap` >= 0 takes the address from RegMap[regMap].
struct ItemTarget {
  bool pla;
  uint16_t address;
  int8_t regMap;
  uint8_t on;
  uint8_t off;
};

struct ItemRecordRow {
  ItemId id;
  ItemRecordForm form;
  ItemTarget first;
  ItemTarget second;       // kOnOff rows with a second record; address 0 for none
  uint8_t lanCfgVersions;  // bit v set: written with HwSuppLanCfgVer v; 0: always
};

std::span<const ItemRecordRow> ItemRecordRows();

// The row of `id`; every item id has one.
const ItemRecordRow& ItemRecordRowOf(ItemId id);

// Writes the records of `item` (present in the CFG table) as its row says. 0 or the first
// writer failure; items skipped by their rules give 0.
uint32_t WriteItemRecords(IoRequest* context, Adapter* adapter, ItemId id, const ConfigItem& item);

#endif  // PATCH_EEPROM_EEPROM_ITEM_RECORDS_H
