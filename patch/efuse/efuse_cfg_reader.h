// The eFuse's CFG reader: the shared reader over the eFuse's item table, with the eFuse's
// files ("EF" CFG file, EFNodeID.cfg), texts and codes, the node ID the eFuse holds for
// /manchg, the serial-number digits record (BCD_TO_SN_NUM) and the eFuse's LAN
// configuration (which also decides what the eFuse must void and whether EEPROM_EN is
// forced off).
#ifndef PATCH_EFUSE_EFUSE_CFG_READER_H
#define PATCH_EFUSE_EFUSE_CFG_READER_H

#include <cstdint>

#include "patch/autoload/cfg_reader.h"

const CfgMedium& EfuseCfgMedium();

// Fills EfuseCfgTable from the CFG file (the /cpcfg file when given); EfuseNicTable must hold
// what the eFuse holds. 0 or a PgResult code.
uint32_t SetEFuseTableFromCfg(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_CFG_READER_H
