// Node-ID sources besides the CFG file: the MAC text file (/fmac) and the map file (/mapmac).
// The map reader also serves the eFuse map load, which needs the map's records checked.
#ifndef PATCH_AUTOLOAD_MAC_SOURCES_H
#define PATCH_AUTOLOAD_MAC_SOURCES_H

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "patch/base/io_request.h"

// Six values of at most two hex digits, separated by white space or not at all
// ("02C5A1680001" reads like "02 C5 A1 68 00 01"); what follows the sixth is not read.
bool ReadMacText(std::string_view text, std::array<uint8_t, 6>& nodeId);

// The node ID of the chip's MAC text file (TxtFileName) into the MAC address value.
// 0, E_PG_FILE_OPEN_ERROR or E_PG_FORMAT_MISMATCH.
uint32_t GetNodeIdFromFile(IoRequest* context);

// Reads the chip's map file (MapFileName). EEPROM target: the node ID from bytes 2-7 into
// the MAC address value. eFuse target: EfuseImage and EfuseShadow from the map, its records
// checked, EfuseMapEndOfAutoload set, and with /mapmac the node ID from its PLA records at
// 0xC000-0xC005. Nothing changes when the file is refused. 0, E_PG_FILE_OPEN_ERROR,
// E_PG_FORMAT_MISMATCH or E_PG_EFUSE_CONFIG.
uint32_t GetInfoFromMap(IoRequest* context, Adapter* adapter);

#endif  // PATCH_AUTOLOAD_MAC_SOURCES_H
