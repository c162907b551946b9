// Writing configuration items into the EEPROM: the whole CFG table after an erase (the /w
// command), and one item given on the command line (node ID, VID and PID, bcdDevice).
#ifndef PATCH_EEPROM_EEPROM_CFG_WRITER_H
#define PATCH_EEPROM_EEPROM_CFG_WRITER_H

#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// The identification code, then every present item of EepromCfgTable in table order: the
// node ID into the container (checked: no group address, read back equal), the serial number
// checked before and after, every other item as its records. 0 or the first failure.
uint32_t WriteCfgToEeprom(IoRequest* context, Adapter* adapter);

// The refusals of WriteCfgToEeprom that depend on the CFG items alone (a node ID that is a
// group address or not six bytes, a serial number of the wrong form), with the writer's
// messages and codes, checked before anything is erased or written. 0 or the first refusal.
uint32_t CheckCfgForEeprom(IoRequest* context);

// Writes the item `id` (NodeId, Vid, Pid or BcdDevice) with the value of its option: the
// node ID in Values.NodeId, the hexadecimal texts of /vidpid and /bcddev. An item the content
// already holds is not written again ("Same ... exist!!!"), except a node ID that the eFuse
// flow asks to copy (Eeprom.CopyNodeId) or on a chip with USB access. 0 or a PgResult code;
// 255 for a value refused before anything is written.
uint32_t WriteOtpData2Eeprom(IoRequest* context, Adapter* adapter, ItemId id);

#endif  // PATCH_EEPROM_EEPROM_CFG_WRITER_H
