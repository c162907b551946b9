// /effreep: the eFuse programmed with what the EEPROM holds instead of a CFG file.
#ifndef PATCH_FLOWS_EFUSE_FROM_EEPROM_H
#define PATCH_FLOWS_EFUSE_FROM_EEPROM_H

#include <cstdint>
#include <span>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// How much of an EEPROM item goes into the eFuse's configuration table.
enum class CopiedBytes : uint8_t { kNone, kAll, kTwo, kFour, kFirst };

struct CopyRow {
  ItemId id;
  CopiedBytes bytes;
};

// Items without a row take their first byte.
std::span<const CopyRow> EfuseFromEepromRows();

// Parses the EEPROM and fills EfuseCfgTable from EepromNicTable (EfuseNicTable parsed
// before). The node ID is the EEPROM's, or with /manchg the eFuse's own (none when the eFuse
// holds none: nothing is burnt for it). E_PG_EEPROM_NOT_SUPPORT without an EEPROM, the parse's
// failure, the LAN-configuration check's result when /lancfg gave bits, or 0.
uint32_t SetEFuseTableFromEeprom(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_EFUSE_FROM_EEPROM_H
