// The records an eFuse map file may hold: what the map load is allowed to burn.
#ifndef PATCH_AUTOLOAD_EFUSE_MAP_RECORDS_H
#define PATCH_AUTOLOAD_EFUSE_MAP_RECORDS_H

#include <cstdint>
#include <span>

#include "patch/autoload/record_layout.h"
#include "patch/base/io_request.h"

struct MapAcceptedAddresses {
  RecordKind kind;
  uint8_t length;  // data length the record must have; 0: any
  std::span<const uint16_t> addresses;
};
std::span<const MapAcceptedAddresses> EfuseMapAcceptedTables();

// True when an eFuse map may hold `record` on the chip of `context`.
bool EfuseMapAccepts(const IoRequest& context, const DecodedRecord& record);

#endif  // PATCH_AUTOLOAD_EFUSE_MAP_RECORDS_H
