// The eFuse's content as configuration items: the content parser run over the main area of
// a fresh dump into EfuseNicTable. No container: the node ID comes only from its PLA
// records. Content the parser does not recognise is refused, stepped over with /nchkct, or
// burnt out record by record with /rec.
#ifndef PATCH_EFUSE_EFUSE_NIC_ITEMS_H
#define PATCH_EFUSE_EFUSE_NIC_ITEMS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Zeroes both eFuse item tables and writes their keywords.
void InitEfuseItemTables(IoRequest* context);

// Dumps the eFuse (no printing, with the shadow) and parses it into EfuseNicTable and the
// content versions. 0 or a PgResult code.
uint32_t SetEFuseTableFromNic(IoRequest* context, Adapter* adapter);

// The same parse with /rec held off: runs that only look at the eFuse (the EEPROM flow, the
// EEPROM and eFuse comparison) never burn it to make its content readable.
uint32_t SetEFuseTableFromNicWithoutRepair(IoRequest* context, Adapter* adapter);

// PLA configuration access around: both item tables initialised, then the parse without
// repair. 0 or the parse's code.
uint32_t SetEfuseOtpTable(IoRequest* context, Adapter* adapter);

// DWORD chips: the `count` bytes at `position` must be fillers (unknown kinds or 0x00).
// E_PG_EFUSE_CHK_PADDING otherwise. Byte chips: always 0.
uint32_t CheckEfusePaddingData(IoRequest* context, Adapter* adapter, uint32_t position,
                               uint32_t count);

#endif  // PATCH_EFUSE_EFUSE_NIC_ITEMS_H
