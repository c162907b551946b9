// The eFuse record writers: each appends one autoload record behind the end of the written
// data. An eFuse is never rewritten in place; a record whose burn fails half-way is burnt
// out to 0x00 fillers and written again behind it, within a retry budget shared by the
// whole run (EfuseRetryCount: the fourth failed record ends the run). On DWORD chips every
// record starts on a DWORD and is padded with 0x00 to a multiple of 4; a failed record is
// cancelled by zero DWORDs in block 1.
//
// Results are 0 or a PgResult code; 255 (PG_FAILED) means the writer refused without
// writing (no eFuse records on the chip, a length out of range).
#ifndef PATCH_EFUSE_EFUSE_WRITERS_H
#define PATCH_EFUSE_EFUSE_WRITERS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Which area a writer appends to: the main autoload area, or the internal (MCU) area where
// the chip has one.
enum EfuseArea : uint8_t { EFUSE_MAIN_AREA = 0, EFUSE_INTERNAL_AREA = 1 };

// PLA and USB register writes of 1..32 bytes at `address`, `address` + 1, ...
uint32_t EfuseWritePLA(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                       const uint8_t* data, EfuseArea area);
uint32_t EfuseWriteUSB(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                       const uint8_t* data, EfuseArea area);
// A PHY register value (main area only).
uint32_t EfuseWriteGPHY(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t value);
// USB 2.0 PHY register (5-bit number); a live record of the same register in the main
// area is voided first when writing to the main area.
uint32_t EfuseWriteUPHY20(IoRequest* context, Adapter* adapter, uint8_t reg, uint8_t value,
                          EfuseArea area);
// USB 3.0 PHY register (8-bit address), with the same voiding of a live record.
uint32_t EfuseWriteUPHY30(IoRequest* context, Adapter* adapter, uint8_t reg, uint16_t value,
                          EfuseArea area);
// Software-defined channel (5-bit type), main area only.
uint32_t EfuseWriteSWDef(IoRequest* context, Adapter* adapter, uint8_t channel, uint16_t value);
// DASH OCP write of 1..16 bytes at a 32-bit address (main area only).
uint32_t EfuseWriteDashOcp(IoRequest* context, Adapter* adapter, uint32_t address, uint8_t length,
                           const uint8_t* data);

// Burns one byte to 0x00, up to three times, until it reads back 0x00; only the read-back
// counts. E_PG_EFUSE_RETRY_EXCEED when it never does.
uint32_t EfuseWriteInvalidCmd(IoRequest* context, Adapter* adapter, uint16_t position);

// DWORD chips: `position` and `length` must both be multiples of 4
// (E_PG_EFUSE_NOT_DW_ALIGN, reported). Byte chips always pass.
uint32_t CheckEfuseAlign(IoRequest* context, Adapter* adapter, uint32_t position, uint32_t length);

// Chips with the invalid-command patch: bytes 0x1E and 0x1F, while blank, become 0x00.
uint32_t WrEfuseInvalidCmdPatch(IoRequest* context, Adapter* adapter);

// DWORD chips: E_PG_EFUSE_FATAL. Byte chips: walks the main area and changes nothing.
uint32_t EfuseReplaceByteData(IoRequest* context, Adapter* adapter, uint8_t data);

#endif  // PATCH_EFUSE_EFUSE_WRITERS_H
